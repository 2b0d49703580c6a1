#include "engine/kernels/block_tables.h"

#include "engine/char_table.h"

#include <memory>

namespace lettrova::kernels {
namespace {

// One case of a two-byte character (a twoByte entry) as bits to flip in its second byte (low
// six bits `trail`) and a lead byte change; none where it is the character itself.
struct CaseChange {
    bool decoder = false; // the strict decoder must take it
    int leadChange = 0;
    unsigned flip = 0;
    bool none() const { return !decoder && leadChange == 0 && flip == 0; }
};
CaseChange ChangeOf(std::uint8_t entry, unsigned trail) {
    if (entry == kNeedsDecoder) {
        return {true};
    }
    return {false, int(entry >> 6) - 1, (entry & 0x3Fu) ^ trail};
}

// The twoByteToggle entry of a character from its twoByte entries for lower and upper case.
std::uint8_t ToggleEntry(std::uint8_t lowerEntry, std::uint8_t upperEntry, unsigned trail) {
    const CaseChange lower = ChangeOf(lowerEntry, trail);
    const CaseChange upper = ChangeOf(upperEntry, trail);
    if (lower.none() && upper.none()) {
        return 0;
    }
    if (lower.none()) { // a lower-case letter: its upper case moves the lead byte by 0 or -1
        // (Bit 6 without bits to flip is kept for the decoder.)
        const bool fits = !upper.decoder &&
                          (upper.leadChange == 0 || (upper.leadChange == -1 && upper.flip != 0));
        return fits ? std::uint8_t((upper.leadChange == -1 ? 0x40 : 0) | upper.flip)
                    : kToggleUpperNeedsDecoder;
    }
    if (upper.none()) { // an upper-case letter: its lower case moves the lead byte by 0 or +1
        const bool fits =
            !lower.decoder && (lower.leadChange == 0 || (lower.leadChange == 1 && lower.flip != 0));
        return fits ? std::uint8_t(0x80 | (lower.leadChange == 1 ? 0x40 : 0) | lower.flip)
                    : kToggleLowerNeedsDecoder;
    }
    return kToggleNeedsDecoder; // both cases differ from it (title case)
}

std::unique_ptr<BlockTables> BuildBlockTables() {
    auto tables = std::make_unique<BlockTables>();
    for (unsigned upper = 0; upper < 2; ++upper) {
        const std::uint32_t *entries = CaseCharTable().entries + (upper ? kCharUpper : 0);
        for (unsigned lead = 0; lead < 32; ++lead) {
            for (unsigned trail = 0; trail < 64; ++trail) {
                const std::uint32_t entry = entries[CharIndex(0xC0 | lead, 0x80 | trail)];
                const int leadChange = int(entry & 0xFF) - int(0xC0 | lead);
                const bool fits =
                    (entry & kCharNeedsCheck) == 0 && leadChange >= -1 && leadChange <= 1;
                tables->twoByte[lead][upper * 64 + trail] =
                    fits ? static_cast<std::uint8_t>((leadChange + 1) << 6 | (entry >> 8 & 0x3F))
                         : kNeedsDecoder;
            }
        }
    }
    for (unsigned lead = 0; lead < 32; ++lead) {
        for (unsigned trail = 0; trail < 64; ++trail) {
            tables->twoByteToggle[lead][trail] =
                ToggleEntry(tables->twoByte[lead][trail], tables->twoByte[lead][64 + trail], trail);
        }
    }
    std::uint64_t rows[8] = {};
    unsigned rowCount = 0;
    for (unsigned lead = 0; lead < 16; ++lead) {
        std::uint64_t caseless = 0;
        for (unsigned second = 0; second < 64; ++second) {
            // The character table marks the caseless ranges already (one entry for each),
            // which spares reading through both case tables of the BMP at every start.
            const std::uint32_t entry =
                CaseCharTable().entries[CharIndex(0xE0 | lead, 0x80 | second)];
            if ((entry & kCharThreeBytes) != 0) {
                caseless |= std::uint64_t(1) << second;
            }
        }
        unsigned row = 0;
        while (row < rowCount && rows[row] != caseless) {
            ++row;
        }
        if (row == rowCount && caseless != 0 && rowCount < 8) {
            rows[rowCount++] = caseless;
        }
        tables->rowOfLead[lead] =
            row < rowCount ? std::uint8_t(1u << row) : 0; // none: the range goes the slow way
    }
    for (unsigned second = 0; second < 64; ++second) {
        tables->caselessRows[second] = 0;
        for (unsigned row = 0; row < rowCount; ++row) {
            tables->caselessRows[second] |= std::uint8_t((rows[row] >> second & 1) << row);
        }
    }
    for (unsigned low = 0; low < 16; ++low) {
        tables->separatorOfLow[low] = std::uint8_t(low == 0                ? ' '
                                                   : low >= 9 && low <= 13 ? low
                                                                           : 0);
    }
    for (unsigned lead = 0; lead < 32; ++lead) {
        tables->leadByte4[lead] = (0xC0u | lead) * 0x01010101u;
    }
    for (unsigned classes = 0; classes < 256; ++classes) {
        unsigned length = 0;
        for (unsigned unit = 0; unit < 4; ++unit) {
            const unsigned used = 1 + (classes >> unit & 1) + (classes >> (unit + 4) & 1);
            for (unsigned byte = 0; byte < used; ++byte) {
                tables->utf16Pack[classes][length++] = std::uint8_t(4 * unit + byte);
            }
        }
        tables->utf16Length[classes] = std::uint8_t(length);
        for (unsigned rest = length; rest < 16; ++rest) {
            tables->utf16Pack[classes][rest] = 0x80; // a zero byte
        }
    }
    for (unsigned twoBytes = 0; twoBytes < 256; ++twoBytes) {
        unsigned length = 0;
        for (unsigned unit = 0; unit < 8; ++unit) {
            tables->utf16PackShort[twoBytes][length++] = std::uint8_t(2 * unit);
            if (twoBytes >> unit & 1) {
                tables->utf16PackShort[twoBytes][length++] = std::uint8_t(2 * unit + 1);
            }
        }
        tables->utf16ShortLength[twoBytes] = std::uint8_t(length);
        for (unsigned rest = length; rest < 16; ++rest) {
            tables->utf16PackShort[twoBytes][rest] = 0x80; // a zero byte
        }
    }
    return tables;
}

constexpr ByteSplats MakeByteSplats() {
    ByteSplats splats{};
    for (unsigned value = 0; value < 256; ++value) {
        for (unsigned byte = 0; byte < 32; ++byte) {
            splats.of[value][byte] = std::uint8_t(value);
        }
    }
    return splats;
}

} // namespace

constinit const ByteSplats kByteSplats = MakeByteSplats();

const BlockTables &SharedBlockTables() {
    static const std::unique_ptr<BlockTables> tables = BuildBlockTables();
    return *tables;
}

} // namespace lettrova::kernels
