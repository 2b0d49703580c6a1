#include "engine/kernels/kernel_table.h"

#include "engine/kernels/tier_tables.h"

#include <QByteArray>

#include <atomic>

namespace lettrova {
namespace {

std::atomic<KernelTier> widestAllowed{KernelTier::Avx512};

KernelTier ProcessorTier() {
#if defined(LETTROVA_X86_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2")) {
        return KernelTier::Avx512;
    }
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")) {
        return KernelTier::Avx2;
    }
#endif
    return KernelTier::Scalar;
}

KernelTier AllowedTier() {
    const QByteArray allowed = qgetenv("LETTROVA_VECTORS");
    if (allowed == "avx2") {
        return KernelTier::Avx2;
    }
    return allowed == "none" ? KernelTier::Scalar : KernelTier::Avx512;
}

const KernelTable &TableOf(KernelTier tier) {
    switch (tier) {
#if defined(LETTROVA_X86_KERNELS)
    case KernelTier::Avx512:
        return kernels::Avx512Table();
    case KernelTier::Avx2:
        return kernels::Avx2Table();
#else
    case KernelTier::Avx512:
    case KernelTier::Avx2:
#endif
    case KernelTier::Scalar:
        break;
    }
    return kernels::ScalarTable();
}

} // namespace

KernelTier KernelTierInUse() {
    static const KernelTier processorTier = qMin(ProcessorTier(), AllowedTier());
    return qMin(processorTier, widestAllowed.load(std::memory_order_relaxed));
}

const KernelTable &Kernels() {
    return TableOf(KernelTierInUse());
}

void LimitKernelTier(KernelTier widest) {
    widestAllowed.store(widest);
}

} // namespace lettrova
