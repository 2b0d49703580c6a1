// The kernels compiled for AVX-512 with byte permutes.
#include "engine/kernels/tier_tables.h"

#if defined(LETTROVA_X86_KERNELS)
#include "engine/case_modes.h"
#include "engine/kernels/block_tables.h"
#include "engine/kernels/utf16_case_table.h"

#include <QtGlobal>

#include <cstdint>
#include <immintrin.h>

// Every function defined from here to the end of the kernels may use the instruction set; the
// headers they need are included above, so nothing else is compiled for it.
#if defined(__clang__)
#pragma clang attribute push(                                                                      \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi,bmi,bmi2,popcnt")
#endif

#include "engine/kernels/case_kernels.h"
#include "engine/kernels/ops_avx512.h"
#include "engine/kernels/utf16_kernel.h"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace lettrova::kernels {

const KernelTable &Avx512Table() {
    // UTF-16 kernels by byte compression where the processor has it, else the AVX2 ones.
    static const bool byteCompression = __builtin_cpu_supports("avx512vbmi2");
    static const KernelTable table = {
        KernelTier::Avx512,
        {ConvertUtf8<Avx512, CaseMode::Upper>, ConvertUtf8<Avx512, CaseMode::Lower>,
         ConvertUtf8<Avx512, CaseMode::Proper>},
        {ConvertAscii<Avx512, CaseMode::Upper>, ConvertAscii<Avx512, CaseMode::Lower>,
         ConvertAscii<Avx512, CaseMode::Proper>},
        byteCompression ? CompressedUtf16Kernel() : TranscodeUtf16,
        {byteCompression ? CompressedUtf16CaseKernel(CaseMode::Upper)
                         : ConvertUtf16Case<CaseMode::Upper>,
         byteCompression ? CompressedUtf16CaseKernel(CaseMode::Lower)
                         : ConvertUtf16Case<CaseMode::Lower>,
         byteCompression ? CompressedUtf16CaseKernel(CaseMode::Proper)
                         : ConvertUtf16Case<CaseMode::Proper>}};
    return table;
}

} // namespace lettrova::kernels

#endif
