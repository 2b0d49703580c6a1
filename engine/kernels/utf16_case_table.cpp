/*
 * Builds the table of UTF-16 code units for case conversion: each unit gets a lower-case entry at
 * unit << 1 and an upper-case one at unit << 1 | 1, holding the mapped character's UTF-8 bytes,
 * its length and size flags. CaseUtf16Table hands out the prebuilt table instead of building one.
 */
#include "engine/kernels/utf16_case_table.h"

#include "engine/case_mapping.h"

#include <memory>

namespace lettrova {
namespace {

std::uint32_t EntryOf(char32_t unit, char32_t mapped) {
    // Tested on the unit, not its mapping: a surrogate's entry carries only the flag, so its
    // length is 0.
    if (unit >= 0xD800 && unit < 0xE000) {
        return kUnitNeedsDecoder;
    }
    if (mapped < 0x80) {
        return mapped | 1u << kUnitLengthShift;
    }
    // For example, mapped 0xE9 gives 0xC3 then 0xA9, length 2.
    if (mapped < 0x800) {
        return (0xC0 | mapped >> 6) | (0x80 | (mapped & 0x3F)) << 8 | 2u << kUnitLengthShift |
               kUnitTwoOrMore;
    }
    return (0xE0 | mapped >> 12) | (0x80 | (mapped >> 6 & 0x3F)) << 8 |
           (0x80 | (mapped & 0x3F)) << 16 | 3u << kUnitLengthShift | kUnitTwoOrMore |
           kUnitThreeBytes;
}

} // namespace

std::unique_ptr<Utf16CaseTable> BuildUtf16CaseTable() {
    auto table = std::make_unique<Utf16CaseTable>();
    const CaseTables &cases = Tables();
    for (char32_t unit = 0; unit < 0x10000; ++unit) {
        // A simple mapping of a BMP character stays in the BMP (see BuildCaseTables).
        table->entries[unit << 1] = EntryOf(unit, cases.lowerBmp[unit]);
        table->entries[unit << 1 | 1] = EntryOf(unit, cases.upperBmp[unit]);
    }
    return table;
}

// As the case tables (see Tables()).
extern const Utf16CaseTable &kPrebuiltUtf16CaseTable;

const Utf16CaseTable &CaseUtf16Table() {
    return kPrebuiltUtf16CaseTable;
}

} // namespace lettrova
