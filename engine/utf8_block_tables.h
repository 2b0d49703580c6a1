#pragma once

#include "engine/case_modes.h"

#include <QtGlobal>

#include <cstdint>

// Shared by the vector converters of UTF-8 text, one file per instruction set.
namespace lettrova::utf8_blocks {

inline constexpr std::uint8_t kNeedsDecoder = 3 << 6;

// The character table cut into byte tables of 64 and 128 entries, the sizes that one byte
// permute looks up. Index 0 is lower case, 1 upper case.
struct BlockTables {
    alignas(64) std::uint8_t ascii[2][128];
    // By a two-byte character's lead byte (its low five bits), then by its second byte (low
    // six bits) plus 64 for upper case: the converted character as its second byte's low six
    // bits, and in the top two bits its lead byte's change plus one (-1, 0 or +1), or 3
    // where the strict decoder must take over.
    alignas(64) std::uint8_t twoByte[32][128];
};

const BlockTables &SharedBlockTables();

// The converters for each instruction set, as ConvertUtf8Blocks describes them, for upper,
// lower and proper case.
qsizetype ConvertAvx512(CaseMode walk, const std::uint8_t *data, qsizetype size, char *out,
                        bool &upperNext);
qsizetype ConvertAvx2(CaseMode walk, const std::uint8_t *data, qsizetype size, char *out,
                      bool &upperNext);

} // namespace lettrova::utf8_blocks
