#pragma once

#include "engine/case_modes.h"

#include <QtGlobal>

#include <cstdint>

namespace lettrova {

// The bytes that ConvertUtf8Blocks takes at a time.
inline constexpr qsizetype kUtf8Block = 64;

// Whether ConvertUtf8Blocks can run here: the processor has AVX-512 with byte permutes, and
// the blocks have not been switched off.
bool Utf8BlocksAvailable();

// Lets tests compare the blocks with the character-at-a-time path on the same machine.
void SetUtf8BlocksEnabled(bool enabled);

// Converts ASCII and two-byte UTF-8 characters from the start of `size` bytes into `out`, a
// block of kUtf8Block bytes at a time, as `walk` (upper, lower or proper case) walks them;
// `upperNext` says whether the first character takes upper case, and afterwards whether the
// next one does. Characters keep their length, so each lands where it lay. `data` must start
// a character. Stops with at most kUtf8Block bytes left, or at a block that holds any other
// character, an invalid byte, or a character whose mapping has another length. Returns how
// many bytes it converted; `out` may receive scrap after them, never past `size` bytes.
qsizetype ConvertUtf8Blocks(CaseMode walk, const std::uint8_t *data, qsizetype size, char *out,
                            bool &upperNext);

} // namespace lettrova
