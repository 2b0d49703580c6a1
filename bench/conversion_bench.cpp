// The conversion alone, without files: each everyday shape of text converted from memory in
// pieces as a file is (a discarding sink), in every mode and on every kernel tier this machine
// has, against memcpy of the same pieces (what one read() copy costs) in the same run.
// Usage: [CONVERSION_BENCH_MIB=16] [CONVERSION_BENCH_TIER=NAME] lettrova-conversion-bench [RUNS]
// [SHAPE...]
// (RUNS at least 5; shapes by name)
// Prints, per shape, tier and mode, the median processor time of RUNS runs and its ratio to
// memcpy's.
#include "engine/content_conversion.h"
#include "engine/kernels/kernel_table.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

using namespace lettrova;

namespace {

// The size of each text: 16 MiB, or CONVERSION_BENCH_MIB (smaller texts and more runs give
// more undisturbed runs on a busy machine).
qsizetype TextSize() {
    const int mib = qEnvironmentVariableIntValue("CONVERSION_BENCH_MIB");
    return qsizetype(mib > 0 ? mib : 16) * 1024 * 1024;
}

QByteArray TextOf(const QStringList &words) {
    std::mt19937 random(7);
    QString block;
    for (int line = 0; line < 3000; ++line) {
        for (int word = 0; word < 12; ++word) {
            block += words[int(random() % unsigned(words.size()))];
            block += word == 11 ? QLatin1Char('\n') : QLatin1Char(' ');
        }
    }
    const QByteArray utf8 = block.toUtf8();
    QByteArray text;
    while (text.size() < TextSize()) {
        text += utf8;
    }
    return text;
}

QStringList Words(const char *spaced) {
    return QString::fromUtf8(spaced).split(QLatin1Char(' '));
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Processor time of this thread, which a busy machine disturbs less than wall time.
template <class Run> double MillisecondsOf(Run run) {
    const auto now = [] {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
    };
    const double start = now();
    run();
    return now() - start;
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_CTYPE");
    const int runs = std::max(5, argc > 1 ? std::atoi(argv[1]) : 5);
    // CONVERSION_BENCH_TIER=AVX-512|AVX2|none runs that tier alone (for perf stat).
    const QString onlyTier = qEnvironmentVariable("CONVERSION_BENCH_TIER");
    QStringList only;
    for (int i = 2; i < argc; ++i) {
        only << QString::fromUtf8(argv[i]);
    }
    const QStringList english = Words("The quick brown fox jumps over the lazy dog. It was a "
                                      "bright cold day in April, and clocks were striking "
                                      "thirteen; Winston Smith");
    const QStringList curly =
        Words("“Well,” she said — ‘not quite’ … it’s late – “Yes.” • he’d gone");
    const QStringList european = Words("École élève Ça garçon Straße Ölfeld MÜNCHEN Österreich "
                                       "déjà où für Mädchen und le la Noël Gruß");
    const QStringList russian =
        Words("Москва РУССКИЙ язык привет мир Война и в на Толстой книга СЛОВО");
    const QStringList chinese = Words("中文 汉字 我们 今天 Beijing Shanghai 的 是 「你好」 。 "
                                      "Hello 世界 日本語 ひらがな カタカナ Tokyo");
    const QStringList mixed = english + curly + european + russian + chinese;
    const QByteArray mixedText = TextOf(mixed);
    const QString mixedString = QString::fromUtf8(mixedText);
    const QByteArray utf16 =
        QByteArray("\xFF\xFE", 2) +
        QByteArray(reinterpret_cast<const char *>(mixedString.utf16()), mixedString.size() * 2);
    const struct {
        const char *name;
        QByteArray bytes;
    } shapes[] = {{"english", TextOf(english)},
                  {"curly", TextOf(english + curly)},
                  {"european", TextOf(european + english)},
                  {"russian", TextOf(russian)},
                  {"chinese", TextOf(chinese)},
                  {"mixed", mixedText},
                  {"utf16", utf16}};
    const struct {
        const char *name;
        KernelTier tier;
    } tiers[] = {
        {"AVX-512", KernelTier::Avx512}, {"AVX2", KernelTier::Avx2}, {"none", KernelTier::Scalar}};
    const struct {
        const char *name;
        CaseMode mode;
    } modes[] = {{"upper", CaseMode::Upper},
                 {"lower", CaseMode::Lower},
                 {"proper", CaseMode::Proper},
                 {"sentence", CaseMode::Sentence}};

    std::printf("runs per figure: %d (median); %lld MiB from memory in pieces of %lld KiB\n", runs,
                static_cast<long long>(TextSize() >> 20), static_cast<long long>(kReadPiece >> 10));
    std::printf("each cell: median processor ms and ratio to memcpy of the same pieces run in turn "
                "with it;\nin brackets the ratio of the fastest runs (a steadier guide on a busy "
                "machine)\n");
    std::printf("%-9s %-8s %8s", "shape", "tier", "memcpy");
    for (const auto &mode : modes) {
        std::printf(" %26s", mode.name);
    }
    std::printf("\n");
    const auto buffer = std::make_unique<char[]>(size_t(kReadPiece));
    std::uint64_t written = 0; // keeps the sink's work from being dropped
    const ByteSink discard = [&](const char *data, qsizetype size) {
        written += size + (size > 0 ? std::uint8_t(data[0]) : 0);
    };
    for (const auto &shape : shapes) {
        if (!only.isEmpty() && !only.contains(QString::fromUtf8(shape.name))) {
            continue;
        }
        const bool isUtf16 = shape.bytes.startsWith("\xFF\xFE");
        for (const auto &tier : tiers) {
            LimitKernelTier(tier.tier);
            if (KernelTierInUse() != tier.tier) {
                continue; // the processor lacks it, or LETTROVA_VECTORS narrowed the choice
            }
            if (!onlyTier.isEmpty() && onlyTier != QString::fromUtf8(tier.name)) {
                continue;
            }
            std::vector<double> copies;
            std::printf("%-9s %-8s", shape.name, tier.name);
            std::vector<double> cells;
            std::vector<double>
                fastest; // the least disturbed run, a steadier guide on a busy machine
            for (const auto &mode : modes) {
                std::vector<double> times;
                for (int run = 0; run < runs; ++run) {
                    copies.push_back(MillisecondsOf([&] {
                        for (qsizetype at = 0; at < shape.bytes.size(); at += kReadPiece) {
                            const qsizetype size = qMin(kReadPiece, shape.bytes.size() - at);
                            std::memcpy(buffer.get(), shape.bytes.constData() + at, size_t(size));
                            discard(buffer.get(), size);
                        }
                    }));
                    times.push_back(MillisecondsOf([&] {
                        MemorySource source(shape.bytes);
                        if (isUtf16) {
                            ConvertUtf16WhileReading(source, Utf16Order::LittleEndian, mode.mode,
                                                     discard);
                        } else {
                            ConvertWhileReading(source, mode.mode, discard, [](qint64) {});
                        }
                    }));
                }
                cells.push_back(Median(times));
                fastest.push_back(*std::min_element(times.begin(), times.end()));
            }
            const double copy = Median(copies);
            std::printf(" %8.2f", copy);
            const double fastestCopy = *std::min_element(copies.begin(), copies.end());
            for (std::size_t i = 0; i < cells.size(); ++i) {
                std::printf(" %6.2f ms %5.2fx (%5.2fx)", cells[i], cells[i] / copy,
                            fastest[i] / fastestCopy);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    LimitKernelTier(KernelTier::Avx512);
    return written == 0 ? 1 : 0;
}
