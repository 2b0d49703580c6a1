#pragma once

#include "engine/case_modes.h"

#include <QtGlobal>

#include <cstdint>

namespace lettrova {

// The widest blocks ConvertUtf8Blocks takes at a time; where a block fails, the caller goes
// this far the slower way.
inline constexpr qsizetype kUtf8Block = 64;

// The vector instructions ConvertUtf8Blocks may use: AVX-512 with byte permutes (64 bytes at a
// time), AVX2 (32 bytes), or none.
enum class Utf8Blocks { None, Avx2, Avx512 };

// The widest blocks that the processor has and tests allow.
Utf8Blocks Utf8BlocksInUse();

// Lets tests compare every path on the same machine: blocks no wider than `widest`.
void LimitUtf8Blocks(Utf8Blocks widest);

// Converts ASCII and two-byte UTF-8 characters from the start of `size` bytes into `out`, a
// block at a time, as `walk` (upper, lower or proper case; sentence case walks as lower)
// walks them; `upperNext` says whether the first character takes upper case, and afterwards
// whether the next one does. Characters keep their length, so each lands where it lay.
// `data` must start a character. Stops with at most kUtf8Block bytes left, or at a block that
// holds any other character, an invalid byte, or a character whose mapping has another
// length. Returns how many bytes it converted (0 without vector blocks); `out` may receive
// scrap after them, never past `size` bytes.
qsizetype ConvertUtf8Blocks(CaseMode walk, const std::uint8_t *data, qsizetype size, char *out,
                            bool &upperNext);

} // namespace lettrova
