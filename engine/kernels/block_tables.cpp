#include "engine/kernels/block_tables.h"

#include "engine/case_mapping.h"
#include "engine/char_table.h"

#include <memory>

namespace lettrova::kernels {
namespace {

// True when none of the 64 code points from `first` on changes in upper or lower case, and
// they are three-byte characters that are no surrogates.
bool CaselessRange(const CaseTables &cases, char32_t first) {
    if (first < 0x800 || (first >= 0xD800 && first < 0xE000)) {
        return false;
    }
    for (char32_t code = first; code < first + 64; ++code) {
        if (cases.upperBmp[code] != code || cases.lowerBmp[code] != code) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<BlockTables> BuildBlockTables() {
    auto tables = std::make_unique<BlockTables>();
    for (unsigned upper = 0; upper < 2; ++upper) {
        const std::uint32_t *entries = CaseCharTable().entries + (upper ? kCharUpper : 0);
        for (unsigned lead = 0; lead < 32; ++lead) {
            for (unsigned trail = 0; trail < 64; ++trail) {
                const std::uint32_t entry = entries[(0xC0 | lead) << 8 | 0x80 | trail];
                const int leadChange = int(entry & 0xFF) - int(0xC0 | lead);
                const bool fits =
                    (entry & kCharNeedsCheck) == 0 && leadChange >= -1 && leadChange <= 1;
                tables->twoByte[lead][upper * 64 + trail] =
                    fits ? static_cast<std::uint8_t>((leadChange + 1) << 6 | (entry >> 8 & 0x3F))
                         : kNeedsDecoder;
            }
        }
    }
    const CaseTables &cases = Tables();
    for (unsigned second = 0; second < 64; ++second) {
        tables->caseless[0][second] = tables->caseless[1][second] = 0;
        for (unsigned lead = 0; lead < 16; ++lead) {
            if (CaselessRange(cases, char32_t(lead << 12 | second << 6))) {
                tables->caseless[lead / 8][second] |= std::uint8_t(1u << (lead % 8));
            }
        }
    }
    for (unsigned k = 0; k < 16; ++k) {
        tables->leadBit[k] = std::uint8_t(1u << (k % 8));
    }
    return tables;
}

} // namespace

const BlockTables &SharedBlockTables() {
    static const std::unique_ptr<BlockTables> tables = BuildBlockTables();
    return *tables;
}

} // namespace lettrova::kernels
