#include "engine/char_table.h"

#include "engine/case_mapping.h"

#include <memory>

namespace lettrova {
namespace {

// One half of the table: `mapping` gives the first character's case, `second` that of an ASCII
// byte after an ASCII one (given whether that one separates words), `upper` says which half.
template <class SecondCase>
void FillHalf(std::uint32_t *half, const char16_t (&mapping)[0x10000], SecondCase second,
              bool upper) {
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned next = 0; next < 256; ++next) {
            // Length 0 and this half's own bit as the next half: a walk stays on it.
            std::uint32_t entry = kCharNeedsCheck | (upper ? kCharUpper : 0);
            if (first < 0x80 && next < 0x80) {
                const std::uint32_t mapped = mapping[first]; // ASCII maps to ASCII
                entry = mapped | std::uint32_t(second(IsWordSeparator(first), next)) << 8 |
                        2u << kCharLengthShift |
                        std::uint32_t(IsWordSeparator(next)) << kCharSeparatorShift;
            } else if (first < 0x80) {
                const std::uint32_t mapped = mapping[first];
                entry = mapped | mapped << 8 | 1u << kCharLengthShift |
                        std::uint32_t(IsWordSeparator(first)) << kCharSeparatorShift;
            } else if (first >= 0xC2 && first <= 0xDF && (next & 0xC0) == 0x80) {
                const std::uint32_t mapped = mapping[(first & 0x1F) << 6 | (next & 0x3F)];
                if (mapped >= 0x80 && mapped < 0x800) {
                    entry = (0xC0 | mapped >> 6) | (0x80 | (mapped & 0x3F)) << 8 |
                            2u << kCharLengthShift;
                }
            } else if (first >= 0xE0 && first <= 0xEF && (next & 0xC0) == 0x80 &&
                       IsCaselessRange(char32_t((first & 0x0F) << 12 | (next & 0x3F) << 6))) {
                entry = first | next << 8 | 3u << kCharLengthShift | kCharThreeBytes;
            }
            half[CharIndex(first, next)] = entry;
        }
    }
}

} // namespace

std::unique_ptr<CharTable> BuildCharTable() {
    auto table = std::make_unique<CharTable>();
    const CaseTables &cases = Tables();
    const auto lower = [&](bool, unsigned byte) { return cases.lowerBmp[byte]; };
    const auto upper = [&](bool, unsigned byte) { return cases.upperBmp[byte]; };
    const auto proper = [&](bool afterSeparator, unsigned byte) {
        return afterSeparator ? cases.upperBmp[byte] : cases.lowerBmp[byte];
    };
    FillHalf(table->entries, cases.lowerBmp, lower, false);
    FillHalf(table->entries + kCharUpper, cases.upperBmp, upper, true);
    FillHalf(table->entries + kCharProper, cases.lowerBmp, proper, false);
    FillHalf(table->entries + kCharProper + kCharUpper, cases.upperBmp, proper, true);
    return table;
}

bool IsCaselessRange(char32_t first) {
    if (first < 0x800 || (first >= 0xD800 && first < 0xE000)) {
        return false; // overlong forms and surrogates
    }
    const CaseTables &cases = Tables();
    for (char32_t code = first; code < first + 64; ++code) {
        if (cases.upperBmp[code] != code || cases.lowerBmp[code] != code) {
            return false;
        }
    }
    return true;
}

// As the case tables (see Tables()).
extern const CharTable &kPrebuiltCharTable;

const CharTable &CaseCharTable() {
    return kPrebuiltCharTable;
}

} // namespace lettrova
