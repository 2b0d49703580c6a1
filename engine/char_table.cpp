#include "engine/char_table.h"

#include "engine/case_mapping.h"

#include <memory>

namespace lettrova {
namespace {

void FillHalf(std::uint32_t *half, const char16_t (&mapping)[0x10000]) {
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            std::uint32_t entry = kCharNeedsCheck | 1u << kCharLengthShift;
            if (first < 0x80) {
                const std::uint32_t mapped = mapping[first]; // ASCII maps to ASCII
                entry = mapped | mapped << 8 | 1u << kCharLengthShift |
                        std::uint32_t(IsWordSeparator(first)) << kCharSeparatorShift;
            } else if (first >= 0xC2 && first <= 0xDF && (second & 0xC0) == 0x80) {
                const std::uint32_t mapped = mapping[(first & 0x1F) << 6 | (second & 0x3F)];
                if (mapped >= 0x80 && mapped < 0x800) {
                    entry = (0xC0 | mapped >> 6) | (0x80 | (mapped & 0x3F)) << 8 |
                            2u << kCharLengthShift;
                }
            } else if (first >= 0xE0 && first <= 0xEF && (second & 0xC0) == 0x80 &&
                       IsCaselessRange(char32_t((first & 0x0F) << 12 | (second & 0x3F) << 6))) {
                entry = first | second << 8 | 3u << kCharLengthShift | kCharThreeBytes;
            }
            half[CharIndex(first, second)] = entry;
        }
    }
}

} // namespace

std::unique_ptr<CharTable> BuildCharTable() {
    auto table = std::make_unique<CharTable>();
    FillHalf(table->entries, Tables().lowerBmp);
    FillHalf(table->entries + kCharUpper, Tables().upperBmp);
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
