// The scalar tier: what every processor runs, and the narrowest tier the tests compare. Its
// UTF-8 goes through the character-table lanes of the converter (null entries here).
#include "engine/case_modes.h"
#include "engine/kernels/ascii_words.h"
#include "engine/kernels/tier_tables.h"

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

} // namespace

const KernelTable &ScalarTable() {
    static constexpr KernelTable table = {KernelTier::Scalar,
                                          {nullptr, nullptr, nullptr},
                                          {ConvertAscii<CaseMode::Upper>,
                                           ConvertAscii<CaseMode::Lower>,
                                           ConvertAscii<CaseMode::Proper>},
                                          TranscodeUtf16};
    return table;
}

} // namespace lettrova::kernels
