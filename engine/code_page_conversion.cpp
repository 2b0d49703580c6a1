/*
 * Changes the case of text in a legacy code page, and of UTF-8 under a language's rules. Pages
 * without lead bytes go straight into the output room through one byte table, in vectors where the
 * processor has them. Pages with lead bytes are walked into a buffer: by blocks where they are set
 * up, otherwise a character at a time through the byte and pair tables, and through the character
 * codec for what those tables do not cover. Bytes that end a convert() call inside a character are
 * held and joined to the next call's, and whether the next character takes upper case carries over
 * too. finish() converts what is still held and flushes everything out.
 */
#include "engine/code_page_conversion.h"

#include "engine/case_mapping.h"
#include "engine/kernels/kernel_table.h"

#include <cstring>

namespace lettrova {

namespace byte_table {
// Vector kernels; each returns how many bytes it converted, and the callers below convert the rest
// a byte at a time.
qsizetype ApplyAvx512(const std::uint8_t *table, const std::uint8_t *in, std::uint8_t *out,
                      qsizetype size);
qsizetype ApplyAvx2(const std::uint8_t *table, const std::uint8_t *in, std::uint8_t *out,
                    qsizetype size);
qsizetype ApplyProperAvx512(const std::uint8_t *upper, const std::uint8_t *lower,
                            const std::uint8_t *in, std::uint8_t *out, qsizetype size,
                            bool &upperNext);
qsizetype ApplyProperAvx2(const std::uint8_t *upper, const std::uint8_t *lower,
                          const std::uint8_t *in, std::uint8_t *out, qsizetype size,
                          bool &upperNext);
} // namespace byte_table

namespace {

// The buffer is handed on once it holds this many bytes; ConvertUtf8InLanguage uses the same
// limit.
constexpr qsizetype kBufferSize = 64 * 1024;
// Room after the buffer's limit for one more character, however it grows.
constexpr qsizetype kBufferSlack = 64;

// Whether the character after `code` takes upper case. Sentence case arrives here already turned
// into Lower.
bool UpperAfter(CaseMode mode, char32_t code) {
    switch (mode) {
    case CaseMode::Upper:
        return true;
    case CaseMode::Proper:
        return IsWordSeparator(code);
    default:
        return false;
    }
}

// Writes `code` as one to four UTF-8 bytes and returns the position after them. For example, E9
// becomes C3 A9: C0 | (E9 >> 6) and 80 | (E9 & 3F).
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

// Proper case a byte at a time without a branch on the case taken: the lower and the upper table
// side by side, and each byte gives the offset of the table that the byte after it takes (the
// upper one after a separator; the separators are ASCII, which the tables never change).
// Returns whether the byte after the last takes upper case.
bool ApplyProperTables(const std::uint8_t *upper, const std::uint8_t *lower,
                       const std::uint8_t *in, std::uint8_t *out, qsizetype size, bool upperNext) {
    std::uint8_t tables[512];
    std::memcpy(tables, lower, 256);
    std::memcpy(tables + 256, upper, 256);
    std::uint16_t offsetAfter[256] = {};
    // NUL, tab through carriage return, and space make the next byte read from the upper half,
    // offset 256.
    for (const int byte : {0, 9, 10, 11, 12, 13, 32}) {
        offsetAfter[byte] = 256;
    }
    unsigned offset = upperNext ? 256 : 0;
    for (qsizetype i = 0; i < size; ++i) {
        const std::uint8_t byte = in[i];
        out[i] = tables[offset + byte];
        offset = offsetAfter[byte];
    }
    // True when the last byte was one of the separators above, or when `size` is 0 and upperNext
    // was true.
    return offset != 0;
}

// Changes every byte to table[byte], with the widest vectors in use.
void ApplyByteTable(const std::uint8_t *table, const std::uint8_t *in, std::uint8_t *out,
                    qsizetype size) {
    qsizetype done = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // The kernels convert a prefix; the loop below finishes it, or does all of it on the scalar
    // tier and on other platforms.
    switch (KernelTierInUse()) {
    case KernelTier::Avx512:
        done = byte_table::ApplyAvx512(table, in, out, size);
        break;
    case KernelTier::Avx2:
        done = byte_table::ApplyAvx2(table, in, out, size);
        break;
    case KernelTier::Scalar:
        break;
    }
#endif
    for (qsizetype i = done; i < size; ++i) {
        out[i] = table[in[i]];
    }
}

} // namespace

// Sentence case runs as lower case, with `upperFirst` giving the first character upper case. This
// form owns a SinkRoom made from `sink` and writes into it.
LegacyConverter::LegacyConverter(const CodePage &page, CaseMode mode, bool upperFirst,
                                 const ByteSink &sink, LegacyWalk walk)
    : m_page(page), m_mode(mode == CaseMode::Sentence ? CaseMode::Lower : mode),
      m_upperNext(upperFirst), m_sinkRoom(std::make_unique<SinkRoom>(sink)),
      m_room(*m_sinkRoom) {
    setUp(walk);
}

// Writes into the caller's room instead of owning one.
LegacyConverter::LegacyConverter(const CodePage &page, CaseMode mode, bool upperFirst,
                                 OutputRoom &room, LegacyWalk walk)
    : m_page(page), m_mode(mode == CaseMode::Sentence ? CaseMode::Lower : mode),
      m_upperNext(upperFirst), m_room(room) {
    setUp(walk);
}

// Only pages with lead bytes need the buffer, with slack for one character past its limit. walk()
// tries blocks only when m_blocksWalk is set, and that is set here only for LegacyWalk::Blocks.
void LegacyConverter::setUp(LegacyWalk walk) {
    if (m_page.hasLeadBytes()) {
        m_buffer = std::make_unique_for_overwrite<char[]>(kBufferSize + kBufferSlack);
        if (walk == LegacyWalk::Blocks) {
            m_blocksWalk = code_page_blocks::BlocksWalkInUse();
            m_blockTables = code_page_blocks::MakeBlockTables(m_page, m_mode);
        }
    }
}

LegacyConverter::~LegacyConverter() = default;

void LegacyConverter::convert(const char *data, qsizetype size) {
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(data);
    if (!m_page.hasLeadBytes()) {
        // Straight into the room, a stretch at a time.
        while (size > 0) {
            qsizetype available = 0;
            // The room may offer less than asked for, so each pass converts only what fits and the
            // loop goes on until all bytes are done.
            char *to = m_room.room(qMin(size, SinkRoom::kSize / 2), available);
            const qsizetype count = qMin(size, available);
            convertSingleBytes(bytes, reinterpret_cast<std::uint8_t *>(to), count);
            m_room.filled(count);
            bytes += count;
            size -= count;
        }
        return;
    }
    qsizetype from = 0;
    if (m_heldSize > 0) {
        // The cut character and what follows it, up to the longest character.
        const qsizetype heldBefore = m_heldSize;
        // m_held holds the tail of the last call that cut a character. New bytes are added up to
        // its capacity and walked together, not at the end.
        const qsizetype taken = qMin<qsizetype>(size, sizeof m_held - m_heldSize);
        std::memcpy(m_held + m_heldSize, bytes, static_cast<size_t>(taken));
        const qsizetype done = walk(m_held, m_heldSize + taken, false);
        // If the walk did not get past the held bytes, the new data still did not complete the
        // character. What is left stays held, and nothing else is walked.
        if (done < heldBefore) { // still cut: everything is held
            std::memmove(m_held, m_held + done, static_cast<size_t>(heldBefore + taken - done));
            m_heldSize = heldBefore + taken - done;
            return;
        }
        // New bytes the held walk already consumed. For example, one held lead byte plus its trail
        // converts to done = 2, heldBefore = 1, so from = 1.
        from = done - heldBefore;
        m_heldSize = 0;
    }
    const qsizetype done = from + walk(bytes + from, size - from, false);
    // A character cut by the end of this call is held for the next one.
    m_heldSize = size - done;
    std::memcpy(m_held, bytes + done, static_cast<size_t>(m_heldSize));
    flush();
}

void LegacyConverter::convertSingleBytes(const std::uint8_t *in, std::uint8_t *out,
                                         qsizetype size) {
    const std::uint8_t *upper = m_page.upperBytes();
    const std::uint8_t *lower = m_page.lowerBytes();
    qsizetype i = 0;
    if (m_mode != CaseMode::Proper) {
        // Upper and lower case change every byte alike; sentence case after its first.
        if (size > 0 && m_upperNext != (m_mode == CaseMode::Upper)) {
            out[0] = (m_upperNext ? upper : lower)[in[0]];
            i = 1;
        }
        ApplyByteTable(m_mode == CaseMode::Upper ? upper : lower, in + i, out + i, size - i);
        // Empty input leaves m_upperNext as it was.
        if (size > 0) {
            m_upperNext = m_mode == CaseMode::Upper;
        }
    } else {
        bool upperNext = m_upperNext;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        switch (KernelTierInUse()) {
        case KernelTier::Avx512:
            i = byte_table::ApplyProperAvx512(upper, lower, in, out, size, upperNext);
            break;
        case KernelTier::Avx2:
            i = byte_table::ApplyProperAvx2(upper, lower, in, out, size, upperNext);
            break;
        case KernelTier::Scalar:
            break;
        }
#endif
        // The scalar tables finish what the kernel left, starting from the kernel's upperNext; if
        // the kernel did everything, its upperNext stands.
        if (i < size) {
            m_upperNext =
                ApplyProperTables(upper, lower, in + i, out + i, size - i, upperNext);
        } else {
            m_upperNext = upperNext;
        }
    }
}

void LegacyConverter::finish() {
    if (m_heldSize > 0) {
        // At the end, a cut character is kept as it is. This runs before the flush because walk()
        // writes into the buffer.
        walk(m_held, m_heldSize, true);
        m_heldSize = 0;
    }
    if (m_buffer) {
        flush();
    }
    m_room.flush();
}

void LegacyConverter::put(const char *data, qsizetype size) {
    // No bound is checked here: callers write only within kBufferSlack past kBufferSize.
    std::memcpy(m_buffer.get() + m_buffered, data, static_cast<size_t>(size));
    m_buffered += size;
}

void LegacyConverter::flush() {
    if (m_buffered > 0) {
        CopyInto(m_room, m_buffer.get(), m_buffered);
        m_buffered = 0;
    }
}

// Returns how many bytes it consumed. It stops short of `size` only when a character is cut by the
// end and `atEnd` is false, leaving the caller to hold the rest.
qsizetype LegacyConverter::walk(const std::uint8_t *data, qsizetype size, bool atEnd) {
    const std::uint8_t *upper = m_page.upperBytes();
    const std::uint8_t *lower = m_page.lowerBytes();
    const CodePage::ByteKind *kinds = m_page.kinds();
    const bool *trails = m_page.trails();
    const bool *changingLeads = m_page.changingLeads();
    const std::uint32_t *pairUpper = m_page.pairUpperTable();
    const std::uint32_t *pairLower = m_page.pairLowerTable();
    const bool proper = m_mode == CaseMode::Proper;
    const bool upperMode = m_mode == CaseMode::Upper;
    bool upperNext = m_upperNext;
    const std::uint8_t *p = data;
    const std::uint8_t *end = data + size;
    qsizetype blocksFrom = 0; // where blocks may be tried again, from `data`
    while (p < end) {
        if (m_buffered >= kBufferSize) {
            flush();
        }
        // Through the tables, no character grows: a stretch as long as the free room fits.
        char *const outStart = m_buffer.get() + m_buffered;
        char *out = outStart;
        // The byte and pair tables never make a character longer, so a stretch of input no longer
        // than the free room cannot overflow kBufferSize.
        const std::uint8_t *stop = p + qMin<qsizetype>(end - p, kBufferSize - m_buffered);
        bool slow = false; // a character the tables do not cover, or one the end cuts
        while (p < stop) {
            // Blocks need kBlockReach bytes before the stop. In upper and lower case, upperNext
            // must already be what every character gets. For example, lower case with upperNext
            // true converts the first character singly, and then blocks can run.
            if (m_blocksWalk && p - data >= blocksFrom &&
                stop - p >= code_page_blocks::kBlockReach && (proper || upperNext == upperMode)) {
                const qsizetype converted =
                    m_blocksWalk(m_blockTables, p, stop - p, out, upperNext);
                p += converted;
                out += converted;
                // Blocks stop before a pair of another length: they start again after it, or
                // further on where they converted nothing.
                blocksFrom = p - data + (converted > 0 ? 1 : 64);
                continue;
            }
            const std::uint8_t byte = *p;
            if (kinds[byte] != CodePage::Lead) {
                *out++ = static_cast<char>((upperNext ? upper : lower)[byte]);
                ++p;
                upperNext = proper ? IsWordSeparator(byte) : upperMode;
                continue;
            }
            // A lead byte that ends the data may have its trail in the next call, so it goes to
            // the codec, which reports it cut.
            if (p + 1 == end) {
                slow = true;
                break;
            }
            const std::uint8_t trail = p[1];
            if (!trails[trail]) { // a lead byte without its trail stays, alone
                *out++ = static_cast<char>(byte);
                ++p;
            } else if (!changingLeads[byte]) { // kanji and the like: no table needed
                out[0] = static_cast<char>(byte);
                out[1] = static_cast<char>(trail);
                out += 2;
                p += 2;
            } else {
                // Pair tables are indexed by lead * 256 + trail. An entry is kPairKeep,
                // kPairLonger, or a result whose length is stored at kPairLengthShift: two bytes,
                // or else one.
                const std::uint32_t entry = (upperNext ? pairUpper : pairLower)[byte << 8 | trail];
                if (entry == CodePage::kPairKeep) {
                    out[0] = static_cast<char>(byte);
                    out[1] = static_cast<char>(trail);
                    out += 2;
                } else if (entry == CodePage::kPairLonger) {
                    slow = true;
                    break;
                } else if ((entry >> CodePage::kPairLengthShift) == 2) {
                    out[0] = static_cast<char>(entry >> 8);
                    out[1] = static_cast<char>(entry);
                    out += 2;
                } else {
                    *out++ = static_cast<char>(entry);
                }
                p += 2;
            }
            upperNext = upperMode; // no character of more than one byte separates words
        }
        m_buffered += out - outStart;
        // The stretch is done, or the buffer has reached its limit and the next pass flushes it.
        if (!slow) {
            continue;
        }
        // The end cuts a character, or it is longer than two bytes or becomes so: iconv reads
        // and writes it whole.
        if (!m_codec) {
            // The codec is made only for the first character the tables do not cover.
            m_codec = std::make_unique<CharCodec>(m_page.name());
        }
        const qsizetype left = end - p;
        const CharCodec::Decoded decoded = m_codec->decode(p, left);
        if (decoded.status == CharCodec::Decoded::Cut && !atEnd) {
            break;
        }
        // A character the codec cannot read is kept as its two bytes, or as all that is left when
        // the end cuts it or fewer than two bytes remain.
        qsizetype length = 2;
        QByteArray bytes;
        if (decoded.status == CharCodec::Decoded::Char) {
            length = decoded.length;
            const char32_t code = decoded.code;
            const char32_t mapped =
                upperNext ? UpperIn(m_page.language(), code) : LowerIn(m_page.language(), code);
            if (mapped != code) {
                bytes = m_codec->encode(mapped);
            }
        } else if (decoded.status == CharCodec::Decoded::Cut || left < 2) {
            length = left; // cut by the end of the text: kept as it is
        }
        // Keeps the original bytes when nothing was encoded, or when the encoding is too long for
        // the slack. m_buffered is at most kBufferSize here, so up to kBufferSlack bytes fit.
        if (bytes.isEmpty() || bytes.size() > kBufferSlack) {
            put(reinterpret_cast<const char *>(p), length);
        } else {
            put(bytes.constData(), bytes.size());
        }
        p += length;
        // In proper case, a character of more than one byte does not separate words, so the next
        // character takes lower case.
        upperNext = upperMode;
    }
    m_upperNext = upperNext;
    return p - data;
}

// Decodes UTF-8 by its lead bytes alone, maps each code point by the language, and hands the
// result to `sink` each time the buffer passes kBufferSize. Each character adds at most four
// bytes, which the slack covers.
void ConvertUtf8InLanguage(const char *data, qsizetype size, CaseMode mode, bool upperNext,
                           CasingLanguage language, const ByteSink &sink) {
    const CaseMode walkMode = mode == CaseMode::Sentence ? CaseMode::Lower : mode;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *end = p + size;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize + kBufferSlack);
    char *out = buffer.get();
    while (p < end) {
        if (out - buffer.get() >= kBufferSize) {
            sink(buffer.get(), out - buffer.get());
            out = buffer.get();
        }
        const unsigned char lead = *p;
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (end - p < length) { // never for valid UTF-8; copied as it is
            std::memcpy(out, p, static_cast<size_t>(end - p));
            out += end - p;
            break;
        }
        // The lead keeps only its payload bits through the mask 7F >> length. For example, C3 A9
        // gives C3 & 1F = 3, then (3 << 6) | 29 = E9.
        char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int i = 1; i < length; ++i) {
            code = (code << 6) | (p[i] & 0x3Fu);
        }
        p += length;
        out = PutUtf8(upperNext ? UpperIn(language, code) : LowerIn(language, code), out);
        // The next character's case follows from the source character, not from the mapped one.
        upperNext = UpperAfter(walkMode, code);
    }
    sink(buffer.get(), out - buffer.get());
}

} // namespace lettrova
