#include "engine/content_conversion.h"

#include "app/failure.h"
#include "engine/atomic_writer.h"
#include "engine/between_pieces.h"
#include "engine/case_mapping.h"
#include "engine/case_walk.h"
#include "engine/code_page_conversion.h"
#include "engine/input_file.h"
#include "engine/kernels/kernel_table.h"
#include "engine/locale_defaults.h"
#include "engine/output_room.h"
#include "engine/piece_reader.h"
#include "engine/threads_at_work.h"
#include "engine/utf16_conversion.h"
#include "engine/utf16_output.h"
#include "engine/utf8_lanes.h"
#include "engine/write_behind.h"

#include <QChar>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

namespace lettrova {
namespace {

// From this size on, a file read while it converts is read in place from its pages: below it,
// mapping the file costs more than copying it.
constexpr qint64 kMapFrom = 1024 * 1024;

// From this size on, a thread of its own writes the output while a piece converts: below it,
// starting the thread and its buffers measured slower than writing on the caller's own (by
// 10-20% at 1 and 4 MiB; faster from 8 MiB on).
constexpr qint64 kWriteBehindFrom = 8 * 1024 * 1024;

// Big enough that writes are few, small enough to stay in the processor's cache.
constexpr qsizetype kOutputChunk = SinkRoom::kSize;

// Converts the ASCII bytes at the start of `data` into `out` and returns how many there were:
// whole blocks at a time, the rest byte by byte.
template <CaseMode Mode>
qsizetype ConvertAsciiStart(const char *data, qsizetype size, char *out, bool &upperNext) {
    const auto *from = reinterpret_cast<const std::uint8_t *>(data);
    auto *to = reinterpret_cast<std::uint8_t *>(out);
    qsizetype done = Kernels().ascii[WalkIndex(Mode)](from, size, to, upperNext);
    const CaseTables &tables = Tables();
    for (; done < size && from[done] < 0x80; ++done) {
        const std::uint8_t byte = from[done];
        to[done] = upperNext ? tables.upper1252[byte] : tables.lower1252[byte];
        upperNext = CaseWalk<Mode>::upperAfter(byte);
    }
    return done;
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

// Converts the ASCII bytes at the start of `data` into the room and returns how many there were.
template <CaseMode Mode>
qsizetype ConvertAsciiInto(OutputRoom &room, const char *data, qsizetype size, bool &upperNext) {
    qsizetype done = 0;
    while (done < size) {
        qsizetype available = 0;
        char *to = room.room(qMin(size - done, kOutputChunk / 2), available);
        const qsizetype count = qMin(size - done, available);
        const qsizetype converted = ConvertAsciiStart<Mode>(data + done, count, to, upperNext);
        room.filled(converted);
        done += converted;
        if (converted < count) {
            break;
        }
    }
    return done;
}

// Lets the caller's events run after each piece that fills the room.
class RoomBetweenPieces : public OutputRoom {
public:
    explicit RoomBetweenPieces(OutputRoom &room) : m_room(room) {}
    char *room(qsizetype size, qsizetype &available) override {
        return m_room.room(size, available);
    }
    void filled(qsizetype size) override {
        m_room.filled(size);
        BetweenPieces(size);
    }
    void flush() override { m_room.flush(); }

private:
    OutputRoom &m_room;
};

// Converts UTF-8 straight into the room it is given (half a buffer at least, so no character
// needs its own check for room), checking it strictly on the way. A character never grows by
// more than half its bytes (ASCII stays ASCII), so a stretch of kOutputChunk / 4 input bytes
// always fits.
template <CaseMode Mode> class Utf8Converter {
public:
    Utf8Converter(OutputRoom &room, bool upperFirst) : m_room(room), m_upperNext(upperFirst) {}

    // Converts whole characters and says how far it got: to the end, to a character that the
    // end cuts, or to an invalid byte (nothing after it is converted).
    Utf8Check convert(const char *data, qsizetype size);
    // Hands every converted byte on.
    void flush() {
        m_room.filled(m_out - m_start);
        m_start = m_out = m_end = nullptr;
        m_room.flush();
    }

private:
    OutputRoom &m_room;
    char *m_start = nullptr; // the room being filled
    char *m_out = nullptr;
    char *m_end = nullptr;
    bool m_upperNext;
};

template <CaseMode Mode> Utf8Check Utf8Converter<Mode>::convert(const char *data, qsizetype size) {
    const auto *begin = reinterpret_cast<const std::uint8_t *>(data);
    const auto *p = begin;
    const auto *end = p + size;
    char *out = m_out;
    bool upperNext = m_upperNext;
    Utf8Check::Status status = Utf8Check::Valid;
    const std::uint8_t *lanesFrom = p; // where the lanes may try again after a failure
    while (p < end) {
        if (m_end - out < kOutputChunk / 2) {
            m_room.filled(out - m_start);
            qsizetype available = 0;
            out = m_start = m_room.room(kOutputChunk / 2, available);
            m_end = out + available;
        }
        const auto *stop = p + qMin<qsizetype>(end - p, kOutputChunk / 4);
        // ASCII, two-byte characters (Latin, Greek, Cyrillic) and three-byte ones without case
        // (punctuation, CJK, kana) in any order: whole blocks in vector registers where the
        // processor allows, else in lanes, the rest one character after the other. The
        // character table reads two bytes, so the last byte of the text is left to the strict
        // decoder, and so is a character that `stop` would cut. Upper and lower case leave the
        // first character of sentence case to the decoder.
        if (!CaseWalk<Mode>::kUniform || upperNext == CaseWalk<Mode>::upperAfter(0)) {
            const Utf8BlocksKernel blocks = Kernels().utf8Blocks[WalkIndex(Mode)];
            if (p >= lanesFrom && blocks != nullptr) {
                const qsizetype done = blocks(p, stop - p, out, upperNext);
                p += done;
                out += done;
                if (stop - p > kWidestBlock) {
                    lanesFrom = p + kWidestBlock; // this block goes the slower way
                }
            } else if (p >= lanesFrom) {
                // Up to `stop` or a little past it (the room holds twice as much), so that
                // only the end of the text goes the one-character way.
                while (p < stop && end - p > kLanesBlock) {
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
    const CasingLanguage casing = ActiveCasingLanguage();
    if (content.encoding == TextEncoding::Legacy) {
        LegacyConverter legacy(*ActiveTextLanguage().codePage, Mode, upperFirst, sink);
        legacy.convert(content.bytes.data(), content.bytes.size());
        legacy.finish();
    } else if (casing != CasingLanguage::Neutral) {
        ConvertUtf8InLanguage(content.bytes.constData(), content.bytes.size(), Mode, upperFirst,
                              casing, sink);
    } else {
        SinkRoom room(sink);
        Utf8Converter<Mode> converter(room, upperFirst);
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
void ConvertWhileReadingIn(ByteSource &input, OutputRoom &room, const SinkRewind &rewind,
                           qsizetype pieceSize, bool upperFirst, bool readAhead) {
    constexpr qsizetype kLongestCut = 3; // bytes of a character that a piece's end may cut
    static_assert(kLongestCut <= PieceReader::kHeadroom);
    pieceSize = qMax<qsizetype>(1, qMin<qint64>(pieceSize, input.size()));
    PieceReader pieces(input, pieceSize, readAhead);
    bool upperNext = upperFirst;
    qint64 asciiSize = 0; // bytes converted, and written, as ASCII
    std::unique_ptr<Utf8Converter<Mode>> utf8;
    qsizetype held = 0; // the start of a character cut by the last piece's end
    bool invalid = false;
    while (!invalid) {
        const char *data = nullptr;
        const qsizetype size = pieces.next(data, held);
        if (size == 0) {
            break;
        }
        qsizetype start = 0;
        if (!utf8) {
            start = ConvertAsciiInto<Mode>(room, data, size, upperNext);
            asciiSize += start;
            if (start == size) {
                continue;
            }
            utf8 = std::make_unique<Utf8Converter<Mode>>(room, upperNext);
        }
        const Utf8Check check = utf8->convert(data + start, size - start);
        invalid = check.status == Utf8Check::Invalid;
        held = size - start - check.validSize;
    }
    if (!utf8) {
        room.flush();
        return;
    }
    if (!invalid && held == 0) {
        utf8->flush();
        return;
    }
    // Not UTF-8 after all (an invalid byte, or a character cut by the end of the file).
    utf8.reset();
    room.flush();
    rewind(asciiSize);
    pieces.restart(asciiSize);
    LegacyConverter legacy(*ActiveTextLanguage().codePage, Mode, upperNext, room);
    for (;;) {
        const char *data = nullptr;
        const qsizetype got = pieces.next(data);
        if (got == 0) {
            break;
        }
        legacy.convert(data, got);
    }
    legacy.finish();
    room.flush();
}

} // namespace

bool CanConvertUtf16WhileReading() {
    // Under a casing language of its own the text goes the whole-content way.
    return ActiveCasingLanguage() == CasingLanguage::Neutral;
}

void ConvertUtf16WhileReading(ByteSource &source, Utf16Order order, CaseMode mode, OutputRoom &room,
                              qsizetype pieceSize, bool readAhead, const TextOptions &options) {
    std::optional<Utf16Encoder> encoder;
    std::optional<SinkRoom> encoderRoom;
    const ByteSink toRoom = [&room](const char *data, qsizetype size) {
        CopyInto(room, data, size);
    };
    const ByteSink encoded = options.keepFormat ? encoder.emplace(order, toRoom).input() : nullptr;
    OutputRoom &out = options.keepFormat ? encoderRoom.emplace(encoded) : room;
    ConvertUtf16InOnePass(source, order, mode, out, pieceSize, readAhead);
    out.flush();
    room.flush();
}

void ConvertUtf16WhileReading(ByteSource &source, Utf16Order order, CaseMode mode,
                              const ByteSink &sink, qsizetype pieceSize, bool readAhead,
                              const TextOptions &options) {
    SinkRoom room(sink);
    ConvertUtf16WhileReading(source, order, mode, room, pieceSize, readAhead, options);
}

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
    const ThreadAtWork atWork;
    InputFile input(inputPath);
    AtomicWriter writer(outputPath);
    const ByteSink toWriter = [&](const char *data, qsizetype size) { writer.write(data, size); };
    try {
        // Writing while reading is safe only into a temporary file: a file rewritten in place
        // may be the input itself, and it must not be touched when the read fails.
        const bool whileReading = !writer.writesInPlace() && input.isSingleByteOrUtf8();
        // Neither empty nor single-byte nor UTF-8: UTF-16.
        const Utf16Order order = !writer.writesInPlace() && !whileReading && input.size() > 0
                                     ? input.utf16Order()
                                     : Utf16Order::None;
        const bool utf16WhileReading = order != Utf16Order::None && CanConvertUtf16WhileReading();
        // Each piece handed to a temporary output lets the caller's events run (never while
        // rewriting in place, where the input itself may be the output).
        const ByteSink toTemporary = [&](const char *data, qsizetype size) {
            writer.write(data, size);
            BetweenPieces(size);
        };
        const SinkRewind rewindTemporary = [&](qint64 size) { writer.rewind(size); };
        if ((utf16WhileReading || whileReading) && input.size() >= kMapFrom) {
            // The kernels read the file's pages in place, asking for them ahead: that saves a
            // copy of every byte (and, for large files, the thread that makes it).
            input.mapForReading();
        }
        if ((utf16WhileReading || whileReading) && input.size() >= kWriteBehindFrom) {
            // Converted straight into the buffers that the writing thread empties, except by
            // the lanes of UTF-8 without vectors: they write two bytes at a time in four places,
            // and into a buffer the writing thread has just read on another core each first
            // write of a line waits for that core, so they fill a buffer of their own, copied
            // over in whole lines.
            WriteBehind behind(writer);
            RoomBetweenPieces behindRoom(behind);
            const ByteSink toBehind = [&](const char *data, qsizetype size) {
                CopyInto(behindRoom, data, size);
            };
            std::optional<SinkRoom> staging;
            if (KernelTierInUse() == KernelTier::Scalar && !utf16WhileReading) {
                staging.emplace(toBehind);
            }
            OutputRoom &room = staging ? static_cast<OutputRoom &>(*staging) : behindRoom;
            if (utf16WhileReading) {
                ConvertUtf16WhileReading(input, order, mode, room, kReadPiece, true, options);
            } else {
                const SinkRewind rewind = [&](qint64 size) {
                    behind.drain();
                    writer.rewind(size);
                };
                ConvertWhileReading(input, mode, room, rewind, kReadPiece, true);
            }
            behind.drain();
        } else if (utf16WhileReading) {
            ConvertUtf16WhileReading(input, order, mode, toTemporary, kReadPiece, false, options);
        } else if (whileReading) {
            ConvertWhileReading(input, mode, toTemporary, rewindTemporary);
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

void ConvertWhileReading(ByteSource &source, CaseMode mode, OutputRoom &room,
                         const SinkRewind &rewind, qsizetype pieceSize, bool readAhead) {
    if (ActiveCasingLanguage() != CasingLanguage::Neutral) {
        // ASCII itself converts differently in UTF-8 and in the code page under a casing
        // language of its own: the encoding must be known first, from the whole text.
        QByteArray bytes(source.size(), Qt::Uninitialized);
        bytes.resize(source.read(bytes.data(), bytes.size()));
        FileContent content = ContentOfFileBytes(std::move(bytes));
        ConvertContent(content, mode,
                       [&room](const char *data, qsizetype size) { CopyInto(room, data, size); });
        room.flush();
        return;
    }
    WithMode(mode, [&](auto walk) {
        constexpr CaseMode kMode = decltype(walk)::value;
        // Sentence case is lower case with an upper-case first character.
        if constexpr (kMode == CaseMode::Sentence) {
            ConvertWhileReadingIn<CaseMode::Lower>(source, room, rewind, pieceSize, true,
                                                   readAhead);
        } else {
            ConvertWhileReadingIn<kMode>(source, room, rewind, pieceSize,
                                         CaseWalk<kMode>::kUpperFirst, readAhead);
        }
    });
}

void ConvertWhileReading(ByteSource &source, CaseMode mode, const ByteSink &sink,
                         const SinkRewind &rewind, qsizetype pieceSize, bool readAhead) {
    SinkRoom room(sink);
    ConvertWhileReading(source, mode, room, rewind, pieceSize, readAhead);
}

QByteArray ConvertFileBytes(const QByteArray &fileBytes, CaseMode mode, qsizetype pieceSize,
                            const TextOptions &options) {
    QByteArray written;
    const ByteSink append = [&](const char *data, qsizetype size) { written.append(data, size); };
    const Utf16Order order = Utf16OrderOf(fileBytes.constData(), fileBytes.size());
    if (!fileBytes.isEmpty() && order == Utf16Order::None) {
        MemorySource source(fileBytes);
        ConvertWhileReading(
            source, mode, append, [&](qint64 size) { written.truncate(size); }, pieceSize);
    } else if (!fileBytes.isEmpty() && CanConvertUtf16WhileReading()) {
        MemorySource source(fileBytes);
        ConvertUtf16WhileReading(source, order, mode, append, pieceSize, false, options);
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
