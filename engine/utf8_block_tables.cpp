#include "engine/utf8_block_tables.h"

#include "engine/char_table.h"

#include <memory>

namespace lettrova::utf8_blocks {
namespace {

std::unique_ptr<BlockTables> BuildBlockTables() {
    auto tables = std::make_unique<BlockTables>();
    for (unsigned upper = 0; upper < 2; ++upper) {
        const std::uint32_t *entries = CaseCharTable().entries + (upper ? kCharUpper : 0);
        for (unsigned byte = 0; byte < 128; ++byte) {
            tables->ascii[upper][byte] = static_cast<std::uint8_t>(entries[byte << 8]);
        }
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
    return tables;
}

} // namespace

const BlockTables &SharedBlockTables() {
    static const std::unique_ptr<BlockTables> tables = BuildBlockTables();
    return *tables;
}

} // namespace lettrova::utf8_blocks
