#pragma once

#include <cstdint>

namespace lettrova {

// UTF-16 case conversion a code unit at a time, without decoding: indexed by unit << 1 | upper
// (upper case, else lower; a unit's two entries share a cache line). Each entry holds the
// converted character as UTF-8 in its low three bytes (first byte lowest, unused bytes zero),
// its length, and in its top bits whether that is two bytes or more and whether it is three
// (as vector kernels pack them). Surrogates, which only a decoder can pair, have
// kUnitNeedsDecoder and length 0.
inline constexpr unsigned kUnitLengthShift = 24;
inline constexpr std::uint32_t kUnitNeedsDecoder = 1u << 26;
inline constexpr std::uint32_t kUnitThreeBytes = 1u << 30;
inline constexpr std::uint32_t kUnitTwoOrMore = 1u << 31;

struct Utf16CaseTable {
    std::uint32_t entries[2 * 0x10000];
};
// Built from the case tables at first use: only UTF-16 read while converting needs it, and
// building it takes about half a millisecond.
const Utf16CaseTable &CaseUtf16Table();

} // namespace lettrova
