// The kernels compiled for AVX2.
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
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif

#include "engine/kernels/case_kernels.h"
#include "engine/kernels/ops_avx2.h"
#include "engine/kernels/utf16_kernel.h"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace lettrova::kernels {

const KernelTable &Avx2Table() {
    static constexpr KernelTable table = {
        KernelTier::Avx2,
        {ConvertUtf8<Avx2, CaseMode::Upper>, ConvertUtf8<Avx2, CaseMode::Lower>,
         ConvertUtf8<Avx2, CaseMode::Proper>},
        {ConvertAscii<Avx2, CaseMode::Upper>, ConvertAscii<Avx2, CaseMode::Lower>,
         ConvertAscii<Avx2, CaseMode::Proper>},
        TranscodeUtf16,
        {ConvertUtf16Case<CaseMode::Upper>, ConvertUtf16Case<CaseMode::Lower>,
         ConvertUtf16Case<CaseMode::Proper>}};
    return table;
}

} // namespace lettrova::kernels

#endif
