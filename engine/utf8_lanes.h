#pragma once

// UTF-8 by the character table, without a vector unit: the scalar tier's way through text of
// ASCII, two-byte characters and three-byte ones without case, and the one-character walk
// that every tier uses for what its blocks leave.
#include "engine/case_modes.h"

#include <QtGlobal>

#include <cstdint>

namespace lettrova {

// How much text the lanes take at a time: kLanesText bytes cut into stretches (moved on by up
// to 3 bytes each to start a character), and the bytes a stretch's last step may read and
// write past its end (kLaneOverrun).
inline constexpr qsizetype kLanesText = 2048;
inline constexpr int kMostLanes = 4;
inline constexpr qsizetype kLaneOverrun = 8 + 4;
inline constexpr qsizetype kLanesBlock = kLanesText + 3 * kMostLanes + kLaneOverrun + 1;

// Converts ASCII, two-byte characters and three-byte ones without case from the start of
// `size` bytes into `out` by the character table, and stops before the first character that
// needs the strict decoder. `data[size]` must be readable and `out[size + 1]` writable (it may
// receive scrap), and a lead byte must not end the bytes. Returns how many bytes it converted.
// For the walks of upper, lower and proper case.
template <CaseMode Mode>
qsizetype ConvertChars(const std::uint8_t *data, qsizetype size, char *out, bool &upperNext);

// Converts a block of ASCII, two-byte characters and three-byte ones without case in lanes
// side by side. `data` must start a character and hold more than kLanesBlock readable bytes,
// and `out` as many writable ones. Returns how many bytes it converted (whole characters),
// or 0 (having written scrap into `out`) when a character needs the strict decoder.
template <CaseMode Mode>
qsizetype ConvertLanes(const std::uint8_t *data, char *out, bool &upperNext);

} // namespace lettrova
