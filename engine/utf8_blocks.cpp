#include "engine/utf8_blocks.h"

#include "engine/utf8_block_tables.h"

#include <QByteArray>

#include <atomic>

namespace lettrova {
namespace {

std::atomic<Utf8Blocks> widestAllowed{Utf8Blocks::Avx512};

Utf8Blocks ProcessorBlocks() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi")) {
        return Utf8Blocks::Avx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return Utf8Blocks::Avx2;
    }
#endif
    return Utf8Blocks::None;
}

// LETTROVA_VECTORS=avx2 or =none narrows the blocks, so that a benchmark on this machine shows
// what a processor without AVX-512 (or without vectors) gets.
Utf8Blocks AllowedBlocks() {
    const QByteArray allowed = qgetenv("LETTROVA_VECTORS");
    if (allowed == "avx2") {
        return Utf8Blocks::Avx2;
    }
    return allowed == "none" ? Utf8Blocks::None : Utf8Blocks::Avx512;
}

} // namespace

Utf8Blocks Utf8BlocksInUse() {
    static const Utf8Blocks processorBlocks = qMin(ProcessorBlocks(), AllowedBlocks());
    return qMin(processorBlocks, widestAllowed.load(std::memory_order_relaxed));
}

void LimitUtf8Blocks(Utf8Blocks widest) {
    widestAllowed.store(widest);
}

qsizetype ConvertUtf8Blocks(CaseMode walk, const std::uint8_t *data, qsizetype size, char *out,
                            bool &upperNext) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    switch (Utf8BlocksInUse()) {
    case Utf8Blocks::Avx512:
        return utf8_blocks::ConvertAvx512(walk, data, size, out, upperNext);
    case Utf8Blocks::Avx2:
        return utf8_blocks::ConvertAvx2(walk, data, size, out, upperNext);
    case Utf8Blocks::None:
        break;
    }
#else
    (void)walk, (void)data, (void)size, (void)out, (void)upperNext;
#endif
    return 0;
}

} // namespace lettrova
