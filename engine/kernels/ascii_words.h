#pragma once

// ASCII case eight bytes at a time in a 64-bit word, for the scalar tier and the character
// table's lanes: no vector unit needed.
#include "engine/case_modes.h"

#include <cstdint>

namespace lettrova::kernels {

inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// The high bit of every byte from `first` to `last` in eight ASCII bytes (no high bit set):
// adding to a byte below 0x80 never carries into the next one. A byte from 0x80 on may carry
// into the bytes after it, never into those before: up to the first such byte, the result is
// right whatever follows.
constexpr std::uint64_t InRange(std::uint64_t word, unsigned first, unsigned last) {
    const std::uint64_t atLeastFirst = word + kOnes * (0x80 - first);
    const std::uint64_t aboveLast = word + kOnes * (0x80 - last - 1);
    return atLeastFirst & ~aboveLast & kHighBits;
}

// The high bit of every word separator (NUL, 9 to 13, space) in eight ASCII bytes: NUL and
// space are the bytes that clearing the case bit makes zero. Right up to the first byte from
// 0x80 on, as InRange.
constexpr std::uint64_t SeparatorBits(std::uint64_t word) {
    const std::uint64_t zeroOrSpace = ~((word & kOnes * 0xDF) + kOnes * 0x7F) & kHighBits;
    return zeroOrSpace | InRange(word, 9, 13);
}

// Eight ASCII bytes in the case the walk gives them: proper case takes upper case where
// `upperAt` has a byte's high bit (after a separator). Right up to the first byte from 0x80 on,
// as InRange; the bytes after it are scrap.
template <CaseMode Walk>
constexpr std::uint64_t AsciiWordCase(std::uint64_t word, std::uint64_t upperAt) {
    if constexpr (Walk == CaseMode::Proper) {
        // With the case bit set, the letters are exactly the bytes from 'a' to 'z'.
        const std::uint64_t letters = InRange(word | kOnes * 0x20, 'a', 'z');
        // 0x80 >> 2 is the case bit: set on every letter, then cleared again where upper
        return (word | letters >> 2) ^ (letters & upperAt) >> 2;
    } else {
        (void)upperAt;
        const std::uint64_t flip =
            Walk == CaseMode::Upper ? InRange(word, 'a', 'z') : InRange(word, 'A', 'Z');
        return word ^ flip >> 2;
    }
}

} // namespace lettrova::kernels
