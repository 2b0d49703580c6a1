#pragma once

#include "engine/kernels/kernel_table.h"

// The kernel table of each tier, one source file per instruction set.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LETTROVA_X86_KERNELS 1
#endif

namespace lettrova::kernels {

const KernelTable &ScalarTable();
#if defined(LETTROVA_X86_KERNELS)
const KernelTable &Avx2Table();
const KernelTable &Avx512Table();
// UTF-16 to UTF-8 by AVX-512 byte compression (VBMI2), for the AVX-512 tier where the
// processor has it.
Utf16Kernel CompressedUtf16Kernel();
// UTF-16 case-converted in one pass with byte compression, for the AVX-512 tier where the
// processor has it; `walk` upper, lower or proper.
Utf16CaseKernel CompressedUtf16CaseKernel(CaseMode walk);
#endif

} // namespace lettrova::kernels
