#include "engine/text_encoding.h"

#include "engine/kernels/kernel_table.h"

#include <cstdint>
#include <cstring>

namespace lettrova {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

char *EncodeUtf8(char32_t code, char *out) {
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

int Utf8SequenceLength(const unsigned char *p, const unsigned char *end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
        return 1;
    }
    // The allowed range of the second byte depends on the lead (no overlong forms, no
    // surrogates, nothing above U+10FFFF).
    int length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return -1;
    }
    const qsizetype present = qMin<qsizetype>(length, end - p);
    if (present >= 2 && (p[1] < low || p[1] > high)) {
        return -1;
    }
    for (int i = 2; i < present; ++i) {
        if (!IsContinuation(p[i])) {
            return -1;
        }
    }
    return present < length ? 0 : length;
}

Utf8Check CheckUtf8(const char *data, qsizetype size) {
    const auto *begin = reinterpret_cast<const unsigned char *>(data);
    const auto *p = begin;
    const auto *end = p + size;
    auto stopped = [&](Utf8Check::Status status) {
        return Utf8Check{status, static_cast<qsizetype>(p - begin)};
    };
    while (p < end) {
        // Runs of ASCII go 32 bytes at a time.
        while (end - p >= 32 && *p < 0x80) {
            std::uint64_t words[4];
            std::memcpy(words, p, sizeof words);
            if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) {
                break;
            }
            p += 32;
        }
        if (p == end) {
            break;
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // Two-byte characters (Latin, Greek, Cyrillic) are the common case.
        if (lead >= 0xC2 && lead <= 0xDF && end - p >= 2 && IsContinuation(p[1])) {
            p += 2;
            continue;
        }
        const int length = Utf8SequenceLength(p, end);
        if (length <= 0) {
            return stopped(length == 0 ? Utf8Check::Cut : Utf8Check::Invalid);
        }
        p += length;
    }
    return stopped(Utf8Check::Valid);
}

bool IsStrictUtf8(const char *data, qsizetype size) {
    return CheckUtf8(data, size).status == Utf8Check::Valid;
}

qsizetype Utf8SizeBoundForUtf16(qsizetype size) {
    return size / 2 * 3 + 8;
}

void Utf16LeDecoder::appendCode(char32_t code) {
    char encoded[4];
    const char *end = EncodeUtf8(code, encoded);
    m_out.append(encoded, end - encoded);
}

void Utf16LeDecoder::feed(const char *data, qsizetype size) {
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *end = p + size;
    if (p == end) {
        return;
    }
    // Room for everything this piece can give, written through a pointer for speed.
    const qsizetype oldSize = m_out.size();
    m_out.resize(oldSize + Utf8SizeBoundForUtf16(size + 1));
    char *out = m_out.data() + oldSize;

    auto take = [&](char32_t unit) {
        if (m_highSurrogate != 0) {
            if (IsLowSurrogate(unit)) {
                const char32_t code =
                    0x10000 + ((char32_t(m_highSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
                m_highSurrogate = 0;
                out = EncodeUtf8(code, out);
                return;
            }
            m_highSurrogate = 0;
            out = EncodeUtf8(kReplacementCharacter, out);
        }
        if (IsHighSurrogate(unit)) {
            m_highSurrogate = static_cast<char16_t>(unit);
        } else if (IsLowSurrogate(unit)) {
            out = EncodeUtf8(kReplacementCharacter, out);
        } else {
            out = EncodeUtf8(unit, out);
        }
    };

    if (m_heldByte >= 0) {
        take(char32_t(m_heldByte) | (char32_t(*p++) << 8));
        m_heldByte = -1;
    }
    const Utf16Kernel blocks = Kernels().utf16;
    while (end - p >= 2) {
        // Blocks of the BMP in vector registers; the rest, and a block with a surrogate, one
        // unit at a time.
        if (blocks != nullptr && m_highSurrogate == 0) {
            p += 2 * blocks(p, (end - p) / 2, out);
        }
        for (const auto *stop = p + qMin<qsizetype>((end - p) & ~1, 32); p < stop; p += 2) {
            const char32_t unit = char32_t(p[0]) | (char32_t(p[1]) << 8);
            if (unit < 0x80 && m_highSurrogate == 0) {
                *out++ = static_cast<char>(unit);
            } else {
                take(unit);
            }
        }
    }
    if (p < end) {
        m_heldByte = *p;
    }
    m_out.resize(out - m_out.constData());
}

void Utf16LeDecoder::finish() {
    if (m_highSurrogate != 0) {
        m_highSurrogate = 0;
        appendCode(kReplacementCharacter);
    }
    if (m_heldByte >= 0) {
        appendCode(char32_t(m_heldByte));
        m_heldByte = -1;
    }
}

void Utf16BeDecoder::feed(const char *data, qsizetype size) {
    // Swapped into little-endian pairs, a piece at a time.
    constexpr qsizetype kPiece = 4096;
    char swapped[kPiece + 2];
    while (size > 0) {
        qsizetype count = 0;
        if (m_heldByte >= 0) {
            swapped[count++] = data[0];
            swapped[count++] = static_cast<char>(m_heldByte);
            m_heldByte = -1;
            ++data;
            --size;
        }
        const qsizetype pairs = qMin<qsizetype>(size, kPiece) / 2;
        for (qsizetype i = 0; i < pairs; ++i) {
            swapped[count++] = data[2 * i + 1];
            swapped[count++] = data[2 * i];
        }
        data += 2 * pairs;
        size -= 2 * pairs;
        if (size == 1) {
            m_heldByte = static_cast<unsigned char>(data[0]);
            size = 0;
        }
        m_decoder.feed(swapped, count);
    }
}

void Utf16BeDecoder::finish() {
    if (m_heldByte >= 0) {
        const char odd = static_cast<char>(m_heldByte);
        m_heldByte = -1;
        m_decoder.feed(&odd, 1);
    }
    m_decoder.finish();
}

FileContent ContentOfFileBytes(QByteArray bytes) {
    if (bytes.isEmpty()) {
        return {QByteArray(kEmptyFileText), TextEncoding::Utf8};
    }
    const Utf16Order order = Utf16OrderOf(bytes.constData(), bytes.size());
    if (order != Utf16Order::None) {
        FileContent content;
        content.utf16 = order;
        content.bytes.reserve(Utf8SizeBoundForUtf16(bytes.size()));
        if (order == Utf16Order::LittleEndian) {
            Utf16LeDecoder decoder(content.bytes);
            decoder.feed(bytes.constData(), bytes.size());
            decoder.finish();
        } else {
            Utf16BeDecoder decoder(content.bytes);
            decoder.feed(bytes.constData(), bytes.size());
            decoder.finish();
        }
        return content;
    }
    const TextEncoding encoding =
        IsStrictUtf8(bytes.constData(), bytes.size()) ? TextEncoding::Utf8 : TextEncoding::Legacy;
    return {std::move(bytes), encoding};
}

} // namespace lettrova
