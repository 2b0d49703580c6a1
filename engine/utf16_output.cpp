#include "engine/utf16_output.h"

#include <QVarLengthArray>

namespace lettrova {
namespace {

int Utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

} // namespace

void Utf16Encoder::putUnit(char16_t unit, char *&out) const {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    *out++ = m_bigEndian ? high : low;
    *out++ = m_bigEndian ? low : high;
}

void Utf16Encoder::feed(const char *data, qsizetype size) {
    constexpr qsizetype kChunk = 64 * 1024;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *end = p + size;
    // Each UTF-8 byte gives at most two bytes of UTF-16; a held character and one cut by the
    // chunk's end need a few more.
    QVarLengthArray<char, 2 * kChunk + 16> buffer(2 * qMin(size, kChunk) + 16);
    auto putCode = [&](char32_t code, char *&out) {
        if (code >= 0x10000) {
            putUnit(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)), out);
            putUnit(static_cast<char16_t>(0xDC00 + (code & 0x3FF)), out);
        } else {
            putUnit(static_cast<char16_t>(code), out);
        }
    };
    auto decode = [](const unsigned char *at, int length) {
        char32_t code = length == 1 ? at[0] : at[0] & (0x7Fu >> length);
        for (int i = 1; i < length; ++i) {
            code = (code << 6) | (at[i] & 0x3Fu);
        }
        return code;
    };
    char *out = buffer.data();
    while (m_heldSize > 0 && m_heldSize < 4 && p < end) {
        m_held[m_heldSize++] = *p++;
        if (m_heldSize == Utf8Length(m_held[0])) {
            putCode(decode(m_held, m_heldSize), out);
            m_heldSize = 0;
        }
    }
    while (p < end) {
        const auto *stop = p + qMin<qsizetype>(end - p, kChunk);
        while (p < stop) {
            const int length = Utf8Length(*p);
            if (end - p < length) {
                while (p < end) {
                    m_held[m_heldSize++] = *p++;
                }
                break;
            }
            putCode(decode(p, length), out);
            p += length;
        }
        m_sink(buffer.data(), out - buffer.data());
        out = buffer.data();
    }
    if (out != buffer.data()) {
        m_sink(buffer.data(), out - buffer.data());
    }
}

} // namespace lettrova
