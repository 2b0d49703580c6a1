#pragma once

#include <cstdint>
#include <memory>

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
const Utf16CaseTable &CaseUtf16Table();
// Computes the table from the case tables; the build does so once and compiles the result in
// (as CaseTables), which saves about half a millisecond of every run that reads UTF-16.
std::unique_ptr<Utf16CaseTable> BuildUtf16CaseTable();

} // namespace lettrova
