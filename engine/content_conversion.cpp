#include "engine/content_conversion.h"

#include "app/failure.h"
#include "engine/atomic_writer.h"
#include "engine/case_mapping.h"
#include "engine/case_walk.h"
#include "engine/char_table.h"
#include "engine/code_page_conversion.h"
#include "engine/input_file.h"
#include "engine/locale_defaults.h"
#include "engine/piece_reader.h"
#include "engine/utf16_output.h"
#include "engine/utf8_blocks.h"
#include "engine/write_behind.h"

#include <QChar>
#include <QtEndian>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lettrova {
namespace {

// From this size on, a thread of its own reads ahead and another writes the output while a
// piece converts: for smaller files, starting them would cost more than they save.
constexpr qint64 kWriteBehindFrom = 1024 * 1024;

// Big enough that writes are few, small enough to stay in the processor's cache.
constexpr qsizetype kOutputChunk = 256 * 1024;

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Flips bit 0x20 of every byte from First to Last in eight ASCII bytes (no high bit set).
// Adding to a byte below 0x80 never carries into the next one.
template <char First, char Last> std::uint64_t SwapCaseInRange(std::uint64_t word) {
    const std::uint64_t atLeastFirst = word + kOnes * (0x80 - First);
    const std::uint64_t aboveLast = word + kOnes * (0x80 - Last - 1);
    return word ^ (((atLeastFirst & ~aboveLast) & kHighBits) >> 2);
}

// Converts the case of the ASCII bytes at the start of `data` in place, 32 at a time, and
// returns how many it converted: it stops before fewer than 32 bytes or a stretch of 32 that
// holds a byte above 7F.
template <CaseMode Mode> qsizetype SwapAsciiCase(std::uint8_t *data, qsizetype size) {
    static_assert(Mode == CaseMode::Upper || Mode == CaseMode::Lower);
    constexpr char kFirst = Mode == CaseMode::Upper ? 'a' : 'A';
    constexpr char kLast = Mode == CaseMode::Upper ? 'z' : 'Z';
    qsizetype done = 0;
#ifdef __SSE2__
    // Signed comparisons suffice: the bytes compared are ASCII.
    const __m128i beforeFirst = _mm_set1_epi8(kFirst - 1);
    const __m128i afterLast = _mm_set1_epi8(kLast + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    auto swap = [&](__m128i bytes) {
        const __m128i letters =
            _mm_and_si128(_mm_cmpgt_epi8(bytes, beforeFirst), _mm_cmplt_epi8(bytes, afterLast));
        return _mm_xor_si128(bytes, _mm_and_si128(letters, caseBit));
    };
    for (; size - done >= 32; done += 32) {
        auto *at = reinterpret_cast<__m128i *>(data + done);
        const __m128i first = _mm_loadu_si128(at);
        const __m128i second = _mm_loadu_si128(at + 1);
        if (_mm_movemask_epi8(_mm_or_si128(first, second)) != 0) {
            break;
        }
        _mm_storeu_si128(at, swap(first));
        _mm_storeu_si128(at + 1, swap(second));
    }
#else
    for (; size - done >= 32; done += 32) {
        std::uint64_t words[4];
        std::memcpy(words, data + done, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & kHighBits) {
            break;
        }
        for (std::uint64_t &word : words) {
            word = SwapCaseInRange<kFirst, kLast>(word);
        }
        std::memcpy(data + done, words, sizeof words);
    }
#endif
    return done;
}

// Converts bytes in place by the Windows-1252 tables, which also serve for ASCII. With
// `asciiOnly` it stops before the first byte above 7F. Returns how many bytes it converted. Upper
// and lower case take ASCII 32 bytes at a time.
template <CaseMode Mode>
qsizetype ConvertBytesInPlace(char *data, qsizetype size, bool &upperNext, bool asciiOnly) {
    const CaseTables &tables = Tables();
    auto *p = reinterpret_cast<std::uint8_t *>(data);
    auto *end = p + size;
    if constexpr (CaseWalk<Mode>::kUniform) {
        if (upperNext == CaseWalk<Mode>::upperAfter(0)) {
            p += SwapAsciiCase<Mode>(p, end - p);
        }
    }
    for (; p < end; ++p) {
        const std::uint8_t byte = *p;
        if (asciiOnly && byte >= 0x80) {
            break;
        }
        *p = upperNext ? tables.upper1252[byte] : tables.lower1252[byte];
        upperNext = CaseWalk<Mode>::upperAfter(byte);
    }
    return reinterpret_cast<char *>(p) - data;
}

inline char *PutUtf8(char32_t code, char *out) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Converts UTF-8 into a buffer of kOutputChunk bytes that is emptied into the sink whenever it
// is half full, checking it strictly on the way. A character never grows by more than half
// its bytes (ASCII stays ASCII), so a stretch of kOutputChunk / 4 input bytes always fits into
// the free half without checks per character.
template <CaseMode Mode> class Utf8Converter {
public:
    Utf8Converter(const ByteSink &sink, bool upperFirst)
        : m_sink(sink), m_buffer(std::make_unique_for_overwrite<char[]>(kOutputChunk)),
          m_out(m_buffer.get()), m_upperNext(upperFirst) {}

    // Converts whole characters and says how far it got: to the end, to a character that the
    // end cuts, or to an invalid byte (nothing after it is converted).
    Utf8Check convert(const char *data, qsizetype size);
    void flush() {
        m_sink(m_buffer.get(), m_out - m_buffer.get());
        m_out = m_buffer.get();
    }

private:
    const ByteSink &m_sink;
    std::unique_ptr<char[]> m_buffer;
    char *m_out;
    bool m_upperNext;
};

// The character table's entry for the character at `at`, read as two bytes whatever its
// length; `half` is kCharUpper or 0.
inline std::uint32_t CharEntry(const std::uint32_t *entries, std::uint32_t half,
                               const std::uint8_t *at) {
    return entries[half | qFromBigEndian<quint16>(at)];
}

// Writes a converted character as two bytes, whatever its length: the second byte of an ASCII
// character is scrap that the next character overwrites.
inline void PutCharEntry(char *at, std::uint32_t entry) {
    const auto bytes = static_cast<quint16>(entry);
    qToLittleEndian(bytes, at);
}

// Converts ASCII and two-byte characters from the start of `size` bytes into `out` by the
// character table, and stops before the first character that needs the strict decoder.
// `data[size]` must be readable and `out[size]` writable (it may receive scrap), and a lead
// byte must not end the bytes. Returns how many bytes it converted.
template <CaseMode Mode>
qsizetype ConvertChars(const std::uint8_t *data, qsizetype size, char *out, bool &upperNext) {
    const std::uint32_t *entries = CaseCharTable().entries;
    std::uint32_t half = upperNext ? kCharUpper : 0;
    qsizetype i = 0;
    while (i < size) {
        const std::uint32_t entry = CharEntry(entries, half, data + i);
        if (entry & kCharNeedsCheck) {
            break;
        }
        PutCharEntry(out + i, entry);
        i += (entry >> kCharLengthShift) & 3;
        if constexpr (!CaseWalk<Mode>::kUniform) {
            half = entry & kCharUpper; // after a separator, upper case
        }
    }
    upperNext = half != 0;
    return i;
}

// GCC would pack the lanes' positions into vector registers, which lengthens the chain from
// one character to the next by the moves in and out.
#if defined(__GNUC__) && !defined(__clang__)
#define LETTROVA_SCALAR_LANES __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define LETTROVA_SCALAR_LANES
#endif

// How much text the lanes take at a time: kLanes stretches of about kLaneSize bytes each.
constexpr int kLanes = 4;
constexpr qsizetype kLaneSize = 512;
constexpr qsizetype kLanesBlock = kLanes * kLaneSize + 3 * kLanes;

// Converts ASCII and two-byte characters a character at a time in kLanes stretches side by
// side: each character's step depends on the one before it, so one stretch alone would leave
// the processor waiting. Characters keep their length, so every stretch writes where its input
// lies. `data` must start a character and hold more than kLanesBlock readable bytes, and `out`
// as many writable ones. Returns how many bytes it converted, or 0 (having written scrap into
// `out`) when a character needs the strict decoder.
template <CaseMode Mode>
LETTROVA_SCALAR_LANES qsizetype ConvertLanes(const std::uint8_t *data, char *out, bool &upperNext) {
    const std::uint32_t *entries = CaseCharTable().entries;
    qsizetype bounds[kLanes + 1]; // where each stretch starts, and where the last one ends
    bounds[0] = 0;
    for (int k = 1; k <= kLanes; ++k) {
        qsizetype bound = k * kLaneSize;
        for (int i = 0; i < 3 && (data[bound] & 0xC0) == 0x80; ++i) {
            ++bound; // a stretch starts with a character
        }
        if ((data[bound] & 0xC0) == 0x80) {
            return 0;
        }
        bounds[k] = bound;
    }
    qsizetype at[kLanes];
    std::uint32_t firstHalf[kLanes];
    std::uint32_t half[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        at[k] = bounds[k];
        const bool upper = k == 0 ? upperNext : CaseWalk<Mode>::upperAfter(data[bounds[k] - 1]);
        firstHalf[k] = upper ? kCharUpper : 0;
        half[k] = firstHalf[k];
    }
    std::uint32_t seen = 0;
    auto step = [&](int k) {
        const std::uint32_t entry = CharEntry(entries, half[k], data + at[k]);
        PutCharEntry(out + at[k], entry);
        at[k] += (entry >> kCharLengthShift) & 3;
        seen |= entry;
        if constexpr (!CaseWalk<Mode>::kUniform) {
            half[k] = entry & kCharUpper; // after a separator, upper case
        }
    };
    static_assert(kLanes == 4);
    while (at[0] < bounds[1] && at[1] < bounds[2] && at[2] < bounds[3] && at[3] < bounds[4]) {
        step(0);
        step(1);
        step(2);
        step(3);
        if (seen & kCharNeedsCheck) {
            return 0;
        }
    }
    for (int k = 0; k < kLanes; ++k) {
        while (at[k] < bounds[k + 1]) {
            step(k);
        }
        if ((seen & kCharNeedsCheck) || at[k] != bounds[k + 1]) {
            return 0;
        }
    }
    // A stretch ending in ASCII wrote scrap over the first byte of the next one.
    for (int k = 1; k < kLanes; ++k) {
        out[bounds[k]] = static_cast<char>(CharEntry(entries, firstHalf[k], data + bounds[k]));
    }
    upperNext = half[kLanes - 1] != 0;
    return bounds[kLanes];
}

template <CaseMode Mode> Utf8Check Utf8Converter<Mode>::convert(const char *data, qsizetype size) {
    const auto *begin = reinterpret_cast<const std::uint8_t *>(data);
    const auto *p = begin;
    const auto *end = p + size;
    char *out = m_out;
    bool upperNext = m_upperNext;
    Utf8Check::Status status = Utf8Check::Valid;
    const std::uint8_t *lanesFrom = p; // where the lanes may try again after a failure
    while (p < end) {
        if (out - m_buffer.get() >= kOutputChunk / 2) {
            m_sink(m_buffer.get(), out - m_buffer.get());
            out = m_buffer.get();
        }
        const auto *stop = p + qMin<qsizetype>(end - p, kOutputChunk / 4);
        // ASCII and two-byte characters (Latin, Greek, Cyrillic) in any order: whole blocks in
        // vector registers where the processor allows, else in lanes, the rest one character
        // after the other. The character table reads two bytes,
        // so the last byte of the text is left to the strict decoder, and so is a character
        // that `stop` would cut. Upper and lower case leave the first character of sentence
        // case to the decoder.
        if (!CaseWalk<Mode>::kUniform || upperNext == CaseWalk<Mode>::upperAfter(0)) {
            if (p >= lanesFrom && Utf8BlocksInUse() != Utf8Blocks::None) {
                const qsizetype done = ConvertUtf8Blocks(Mode, p, stop - p, out, upperNext);
                p += done;
                out += done;
                if (stop - p > kUtf8Block) {
                    lanesFrom = p + kUtf8Block; // this block goes the slower way
                }
            } else if (p >= lanesFrom) {
                while (stop - p > kLanesBlock) {
                    const qsizetype done = ConvertLanes<Mode>(p, out, upperNext);
                    if (done == 0) {
                        lanesFrom = p + kLanesBlock; // this block goes the slower way
                        break;
                    }
                    p += done;
                    out += done;
                }
            }
            const auto *charsStop = p < lanesFrom && lanesFrom < stop ? lanesFrom : stop;
            qsizetype count = (charsStop < end ? charsStop : end - 1) - p;
            if (count > 0 && p[count - 1] >= 0xC0) {
                --count;
            }
            const qsizetype done = ConvertChars<Mode>(p, count, out, upperNext);
            p += done;
            out += done;
            if (p >= charsStop) {
                continue;
            }
        }
        // Any other character, checked strictly.
        const int length = Utf8SequenceLength(p, end);
        if (length <= 0) {
            status = length == 0 ? Utf8Check::Cut : Utf8Check::Invalid;
            break;
        }
        char32_t code = length == 1 ? p[0] : p[0] & (0x7Fu >> length);
        for (int i = 1; i < length; ++i) {
            code = (code << 6) | (p[i] & 0x3Fu);
        }
        p += length;
        const char32_t mapped = upperNext ? UpperOf(code) : LowerOf(code);
        upperNext = CaseWalk<Mode>::upperAfter(code);
        out = PutUtf8(mapped, out);
    }
    m_out = out;
    m_upperNext = upperNext;
    return {status, static_cast<qsizetype>(p - begin)};
}

template <CaseMode Mode>
void ConvertFrom(FileContent &content, const ByteSink &sink, bool upperFirst) {
    const TextLanguage language = ActiveTextLanguage();
    if (content.encoding == TextEncoding::Legacy) {
        LegacyConverter legacy(*language.codePage, Mode, upperFirst, sink);
        legacy.convert(content.bytes.data(), content.bytes.size());
        legacy.finish();
    } else if (language.casing != CasingLanguage::Neutral) {
        ConvertUtf8InLanguage(content.bytes.constData(), content.bytes.size(), Mode, upperFirst,
                              language.casing, sink);
    } else {
        Utf8Converter<Mode> converter(sink, upperFirst);
        converter.convert(content.bytes.constData(), content.bytes.size());
        converter.flush();
    }
}

// Reads and converts piece by piece, each piece while it is in the processor's cache. ASCII
// reads the same in UTF-8 and in Windows-1252, so it is converted at once. From the first
// other byte on, the text is converted as UTF-8 as long as it is valid; when it turns out not
// to be, the output is cut back to the end of the ASCII start and the rest is read again and
// converted as Windows-1252.
template <CaseMode Mode>
void ConvertWhileReadingIn(ByteSource &input, const ByteSink &sink, const SinkRewind &rewind,
                           qsizetype pieceSize, bool upperFirst, bool readAhead) {
    constexpr qsizetype kLongestCut = 3; // bytes of a character that a piece's end may cut
    static_assert(kLongestCut <= PieceReader::kHeadroom);
    pieceSize = qMax<qsizetype>(1, qMin<qint64>(pieceSize, input.size()));
    PieceReader pieces(input, pieceSize, readAhead);
    bool upperNext = upperFirst;
    qint64 asciiSize = 0; // bytes converted, and written, as ASCII
    std::unique_ptr<Utf8Converter<Mode>> utf8;
    char cut[kLongestCut]; // the start of a character cut by the last piece's end
    qsizetype held = 0;
    bool invalid = false;
    while (!invalid) {
        char *data = nullptr;
        const qsizetype got = pieces.next(data);
        if (got == 0) {
            break;
        }
        data -= held; // into the room before the piece
        std::memcpy(data, cut, static_cast<size_t>(held));
        const qsizetype size = held + got;
        qsizetype start = 0;
        if (!utf8) {
            start = ConvertBytesInPlace<Mode>(data, size, upperNext, true);
            sink(data, start);
            asciiSize += start;
            if (start == size) {
                continue;
            }
            utf8 = std::make_unique<Utf8Converter<Mode>>(sink, upperNext);
        }
        const Utf8Check check = utf8->convert(data + start, size - start);
        invalid = check.status == Utf8Check::Invalid;
        held = size - start - check.validSize;
        if (!invalid) {
            std::memcpy(cut, data + start + check.validSize, static_cast<size_t>(held));
        }
    }
    if (!utf8) {
        return;
    }
    if (!invalid && held == 0) {
        utf8->flush();
        return;
    }
    // Not UTF-8 after all (an invalid byte, or a character cut by the end of the file).
    utf8.reset();
    rewind(asciiSize);
    pieces.restart(asciiSize);
    LegacyConverter legacy(*ActiveTextLanguage().codePage, Mode, upperNext, sink);
    for (;;) {
        char *data = nullptr;
        const qsizetype got = pieces.next(data);
        if (got == 0) {
            break;
        }
        legacy.convert(data, got);
    }
    legacy.finish();
}

} // namespace

void ConvertContent(FileContent &content, CaseMode mode, const ByteSink &sink) {
    WithMode(mode, [&](auto walk) {
        ConvertFrom<WalkOf<decltype(walk)::value>::kMode>(
            content, sink, CaseWalk<decltype(walk)::value>::kUpperFirst);
    });
}

namespace {
// ConvertContent, writing UTF-16 again where the options keep a UTF-16 input's format.
void ConvertContentKeeping(FileContent &content, CaseMode mode, const ByteSink &sink,
                           const TextOptions &options) {
    if (options.keepFormat && content.utf16 != Utf16Order::None) {
        Utf16Encoder encoder(content.utf16, sink);
        ConvertContent(content, mode, encoder.input());
    } else {
        ConvertContent(content, mode, sink);
    }
}
} // namespace

void ConvertFile(CaseMode mode, const QString &inputPath, const QString &outputPath,
                 const TextOptions &options) {
    InputFile input(inputPath);
    AtomicWriter writer(outputPath);
    const ByteSink toWriter = [&](const char *data, qsizetype size) { writer.write(data, size); };
    try {
        // Writing while reading is safe only into a temporary file: a file rewritten in place
        // may be the input itself, and it must not be touched when the read fails.
        const bool whileReading = !writer.writesInPlace() && input.isSingleByteOrUtf8();
        if (whileReading && input.size() >= kWriteBehindFrom) {
            WriteBehind behind(writer);
            const ByteSink toBehind = [&](const char *data, qsizetype size) {
                behind.write(data, size);
            };
            const SinkRewind rewind = [&](qint64 size) {
                behind.drain();
                writer.rewind(size);
            };
            ConvertWhileReading(input, mode, toBehind, rewind, kReadPiece, true);
            behind.drain();
        } else if (whileReading) {
            ConvertWhileReading(input, mode, toWriter, [&](qint64 size) { writer.rewind(size); });
        } else {
            FileContent content = input.readWhole();
            ConvertContentKeeping(content, mode, toWriter, options);
        }
    } catch (const std::bad_alloc &) {
        throw Failure(SystemErrorText(ENOMEM)); // this file fails; the run goes on
    }
    if (!options.keepFormat) {
        writer.write("\r\n", 2);
    }
    writer.commit();
}

void ConvertWhileReading(ByteSource &source, CaseMode mode, const ByteSink &sink,
                         const SinkRewind &rewind, qsizetype pieceSize, bool readAhead) {
    if (ActiveTextLanguage().casing != CasingLanguage::Neutral) {
        // ASCII itself converts differently in UTF-8 and in the code page under a casing
        // language of its own: the encoding must be known first, from the whole text.
        QByteArray bytes(source.size(), Qt::Uninitialized);
        bytes.resize(source.read(bytes.data(), bytes.size()));
        FileContent content = ContentOfFileBytes(std::move(bytes));
        ConvertContent(content, mode, sink);
        return;
    }
    WithMode(mode, [&](auto walk) {
        constexpr CaseMode kMode = decltype(walk)::value;
        // Sentence case is lower case with an upper-case first character.
        if constexpr (kMode == CaseMode::Sentence) {
            ConvertWhileReadingIn<CaseMode::Lower>(source, sink, rewind, pieceSize, true,
                                                   readAhead);
        } else {
            ConvertWhileReadingIn<kMode>(source, sink, rewind, pieceSize,
                                         CaseWalk<kMode>::kUpperFirst, readAhead);
        }
    });
}

namespace {
class MemorySource : public ByteSource {
public:
    explicit MemorySource(const QByteArray &bytes) : m_bytes(bytes) {}
    qint64 size() const override { return m_bytes.size(); }
    qsizetype read(char *data, qsizetype size) override {
        const qsizetype count = qMin(size, m_bytes.size() - m_position);
        std::memcpy(data, m_bytes.constData() + m_position, static_cast<size_t>(count));
        m_position += count;
        return count;
    }
    void seek(qint64 position) override { m_position = position; }

private:
    const QByteArray &m_bytes;
    qsizetype m_position = 0;
};
} // namespace

QByteArray ConvertFileBytes(const QByteArray &fileBytes, CaseMode mode, qsizetype pieceSize,
                            const TextOptions &options) {
    QByteArray written;
    const ByteSink append = [&](const char *data, qsizetype size) { written.append(data, size); };
    if (!fileBytes.isEmpty() && !StartsUtf16(fileBytes.constData(), fileBytes.size())) {
        MemorySource source(fileBytes);
        ConvertWhileReading(
            source, mode, append, [&](qint64 size) { written.truncate(size); }, pieceSize);
    } else {
        FileContent content = ContentOfFileBytes(fileBytes);
        ConvertContentKeeping(content, mode, append, options);
    }
    if (!options.keepFormat) {
        written.append("\r\n");
    }
    return written;
}

} // namespace lettrova
