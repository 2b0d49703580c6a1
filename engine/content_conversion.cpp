#include "engine/content_conversion.h"

#include "engine/case_mapping.h"
#include "engine/case_walk.h"

#include <QChar>

#include <cstdint>
#include <cstring>
#include <memory>

namespace lettrova {
namespace {

// Big enough that writes are few, small enough to stay in the processor's cache.
constexpr qsizetype kOutputChunk = 256 * 1024;

template <CaseMode Mode> void ConvertWindows1252(QByteArray &bytes) {
    const CaseTables &tables = Tables();
    auto *p = reinterpret_cast<std::uint8_t *>(bytes.data());
    auto *end = p + bytes.size();
    bool upperNext = CaseWalk<Mode>::kUpperFirst;
    for (; p < end; ++p) {
        const std::uint8_t byte = *p;
        *p = upperNext ? tables.upper1252[byte] : tables.lower1252[byte];
        upperNext = CaseWalk<Mode>::upperAfter(byte);
    }
}

// Streams converted UTF-8 into a fixed buffer that is emptied into the sink when nearly full.
class ChunkedOutput {
public:
    explicit ChunkedOutput(const ByteSink &sink) : m_sink(sink) {}
    char *reserve() { // room for at least 16 more bytes
        if (m_end - m_buffer > kOutputChunk - 16) {
            flush();
        }
        return m_end;
    }
    const char *capacityEnd() const { return m_buffer + kOutputChunk; }
    void advance(char *to) { m_end = to; }
    void flush() {
        if (m_end != m_buffer) {
            m_sink(m_buffer, m_end - m_buffer);
            m_end = m_buffer;
        }
    }

private:
    const ByteSink &m_sink;
    char m_buffer[kOutputChunk];
    char *m_end = m_buffer;
};

char *PutUtf8(char32_t code, char *out) {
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

// The input is valid UTF-8 (checked by the reader, or made by the UTF-16 decoder).
template <CaseMode Mode> void ConvertUtf8(const QByteArray &bytes, const ByteSink &sink) {
    const CaseTables &tables = Tables();
    const std::uint8_t *ascii = CaseWalk<Mode>::kUpperFirst ? tables.upper1252 : tables.lower1252;
    auto chunked = std::make_unique<ChunkedOutput>(sink);
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const auto *end = p + bytes.size();
    bool upperNext = CaseWalk<Mode>::kUpperFirst;
    while (p < end) {
        char *out = chunked->reserve();
        // Upper and lower case take runs of ASCII eight bytes at a time.
        if constexpr (CaseWalk<Mode>::kUniform) {
            char *const start = out;
            while (end - p >= 8 && chunked->capacityEnd() - out >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, sizeof word);
                if (word & 0x8080808080808080ULL) {
                    break;
                }
                for (int i = 0; i < 8; ++i) {
                    out[i] = static_cast<char>(ascii[p[i]]);
                }
                p += 8;
                out += 8;
            }
            if (out != start) {
                chunked->advance(out);
                continue;
            }
        }
        const std::uint8_t lead = *p;
        char32_t code;
        if (lead < 0x80) {
            code = lead;
            p += 1;
        } else if (lead < 0xE0) {
            code = (char32_t(lead & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if (lead < 0xF0) {
            code = (char32_t(lead & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            p += 3;
        } else {
            code = (char32_t(lead & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
                   (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            p += 4;
        }
        char32_t mapped;
        if (code < 0x10000) {
            mapped = upperNext ? tables.upperBmp[code] : tables.lowerBmp[code];
        } else {
            mapped = upperNext ? UpperOf(code) : LowerOf(code);
        }
        upperNext = CaseWalk<Mode>::upperAfter(code);
        chunked->advance(PutUtf8(mapped, out));
    }
    chunked->flush();
}

template <CaseMode Mode> void ConvertIn(FileContent &content, const ByteSink &sink) {
    if (content.encoding == TextEncoding::Windows1252) {
        ConvertWindows1252<Mode>(content.bytes);
        sink(content.bytes.constData(), content.bytes.size());
    } else {
        ConvertUtf8<Mode>(content.bytes, sink);
    }
}

} // namespace

void ConvertContent(FileContent &content, CaseMode mode, const ByteSink &sink) {
    switch (mode) {
    case CaseMode::Upper:
        return ConvertIn<CaseMode::Upper>(content, sink);
    case CaseMode::Lower:
        return ConvertIn<CaseMode::Lower>(content, sink);
    case CaseMode::Proper:
        return ConvertIn<CaseMode::Proper>(content, sink);
    case CaseMode::Sentence:
        return ConvertIn<CaseMode::Sentence>(content, sink);
    }
}

QByteArray ConvertFileBytes(const QByteArray &fileBytes, CaseMode mode) {
    FileContent content = ContentOfFileBytes(fileBytes);
    QByteArray written;
    ConvertContent(content, mode,
                   [&](const char *data, qsizetype size) { written.append(data, size); });
    written.append("\r\n");
    return written;
}

} // namespace lettrova
