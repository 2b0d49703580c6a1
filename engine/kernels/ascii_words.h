#pragma once

// ASCII case eight bytes at a time in a 64-bit word, for the scalar tier and the character
// table's lanes: no vector unit needed.
#include "engine/case_modes.h"

#include <cstdint>

namespace lettrova::kernels {

inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// The high bit of every byte from `first` to `last` in eight ASCII bytes (no high bit set):
// adding to a byte below 0x80 never carries into the next one.
constexpr std::uint64_t InRange(std::uint64_t word, unsigned first, unsigned last) {
    const std::uint64_t atLeastFirst = word + kOnes * (0x80 - first);
    const std::uint64_t aboveLast = word + kOnes * (0x80 - last - 1);
    return atLeastFirst & ~aboveLast & kHighBits;
}

// The high bit of every word separator (NUL, 9 to 13, space) in eight ASCII bytes.
constexpr std::uint64_t SeparatorBits(std::uint64_t word) {
    return InRange(word, 0, 0) | InRange(word, 9, 13) | InRange(word, ' ', ' ');
}

// Eight ASCII bytes in the case the walk gives them: proper case takes upper case where
// `upperAt` has a byte's high bit (after a separator).
template <CaseMode Walk>
constexpr std::uint64_t AsciiWordCase(std::uint64_t word, std::uint64_t upperAt) {
    const std::uint64_t lowers = InRange(word, 'a', 'z');
    const std::uint64_t uppers = InRange(word, 'A', 'Z');
    std::uint64_t flip;
    if constexpr (Walk == CaseMode::Proper) {
        flip = (lowers & upperAt) | (uppers & ~upperAt);
    } else {
        (void)upperAt;
        flip = Walk == CaseMode::Upper ? lowers : uppers;
    }
    return word ^ flip >> 2; // 0x80 >> 2 is the case bit
}

} // namespace lettrova::kernels
