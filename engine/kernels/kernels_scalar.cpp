// The scalar tier: what every processor runs, and the narrowest tier the tests compare. Its
// UTF-8 goes through the character-table lanes of the converter (null entries here); its
// UTF-16 is case-converted in one pass by a table of code units.
#include "engine/case_modes.h"
#include "engine/kernels/ascii_words.h"
#include "engine/kernels/tier_tables.h"
#include "engine/kernels/utf16_case_table.h"

#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace lettrova::kernels {
namespace {

// Eight ASCII bytes at a time in a 64-bit word; proper case takes upper case at the bytes
// after a separator (NUL, 9 to 13, space), whose marks move one byte on.
template <CaseMode Walk>
qsizetype ConvertAscii(const std::uint8_t *data, qsizetype size, std::uint8_t *out,
                       bool &upperNext) {
    constexpr bool kProper = Walk == CaseMode::Proper;
    if (!kProper && upperNext != (Walk == CaseMode::Upper)) {
        return 0; // sentence case: its first character goes the slow way
    }
    constexpr qsizetype kStep = 32;
    std::uint64_t upper = upperNext ? 0x80 : 0; // the mark for the next word's first byte
    qsizetype done = 0;
    for (; size - done >= kStep; done += kStep) {
        std::uint64_t words[kStep / 8];
        std::memcpy(words, data + done, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & kHighBits) {
            break;
        }
        for (std::uint64_t &word : words) {
            std::uint64_t upperAt = 0;
            if constexpr (kProper) {
                const std::uint64_t separators = SeparatorBits(word);
                upperAt = separators << 8 | upper;
                upper = separators >> 56;
            }
            word = AsciiWordCase<Walk>(word, upperAt);
        }
        std::memcpy(out + done, words, sizeof words);
    }
    upperNext = upper != 0;
    return done;
}

// UTF-16 of the BMP one unit at a time, each encoded by its own length, up to a surrogate.
qsizetype TranscodeUtf16(const std::uint8_t *data, qsizetype units, char *&out) {
    char *at = out;
    qsizetype done = 0;
    for (; done < units; ++done) {
        const unsigned unit = data[2 * done] | unsigned(data[2 * done + 1]) << 8;
        if (unit < 0x80) {
            *at++ = char(unit);
        } else if (unit < 0x800) {
            at[0] = char(0xC0 | unit >> 6);
            at[1] = char(0x80 | (unit & 0x3F));
            at += 2;
        } else if ((unit & 0xF800) != 0xD800) {
            at[0] = char(0xE0 | unit >> 12);
            at[1] = char(0x80 | (unit >> 6 & 0x3F));
            at[2] = char(0x80 | (unit & 0x3F));
            at += 3;
        } else {
            break; // pairs and lone surrogates take the decoder's way
        }
    }
    out = at;
    return done;
}

// True for the word separators (NUL, 9 to 13, space), without a branch.
inline std::uint32_t SeparatesWords(unsigned unit) {
    constexpr std::uint64_t kSeparators = 1ULL | 0x1FULL << 9 | 1ULL << 32;
    return unit < 64 ? std::uint32_t(kSeparators >> unit & 1) : 0;
}

// UTF-16 of the BMP case-converted straight into UTF-8, a unit at a time by the unit table, ASCII
// too: taking runs of ASCII eight units at a time measured two to four times slower on mixed
// text, the branch that decides it being wrong at most words. In proper case the next unit's case
// follows from this unit itself, not from its entry, so no unit waits for the look-up of the one
// before it.
template <CaseMode Walk>
qsizetype ConvertUtf16Units(const std::uint8_t *data, qsizetype units, char *&out,
                            bool &upperNext) {
    constexpr bool kProper = Walk == CaseMode::Proper;
    if (!kProper && upperNext != (Walk == CaseMode::Upper)) {
        return 0; // sentence case: its first character goes the slow way
    }
    const std::uint32_t *entries = CaseUtf16Table().entries;
    std::uint32_t upper = upperNext ? 1 : 0;
    char *at = out;
    qsizetype done = 0;
    for (; done < units; ++done) {
        const unsigned unit = qFromLittleEndian<quint16>(data + 2 * done);
        const std::uint32_t entry =
            entries[unit << 1 | (kProper ? upper : Walk == CaseMode::Upper)];
        if (entry & kUnitNeedsDecoder) {
            break; // pairs and lone surrogates take the decoder's way
        }
        qToLittleEndian(entry, at);
        at += entry >> kUnitLengthShift & 3;
        if constexpr (kProper) {
            upper = SeparatesWords(unit);
        }
    }
    out = at;
    upperNext = kProper ? upper != 0 : upperNext;
    return done;
}

} // namespace

const KernelTable &ScalarTable() {
    static constexpr KernelTable table = {
        KernelTier::Scalar,
        {nullptr, nullptr, nullptr},
        {ConvertAscii<CaseMode::Upper>, ConvertAscii<CaseMode::Lower>,
         ConvertAscii<CaseMode::Proper>},
        TranscodeUtf16,
        {ConvertUtf16Units<CaseMode::Upper>, ConvertUtf16Units<CaseMode::Lower>,
         ConvertUtf16Units<CaseMode::Proper>}};
    return table;
}

} // namespace lettrova::kernels
