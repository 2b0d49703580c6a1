#pragma once

#include <cstdint>
#include <memory>

namespace lettrova {

// Case mapping of text made of ASCII and two-byte UTF-8 characters, a character at a time
// from its first two bytes, without decoding or branching on its length. Indexed by
// kCharUpper (upper case, else lower) | first byte << 8 | second byte. Each entry holds the
// character's converted first and last byte (the same byte for ASCII), its length, whether
// it separates words, and kCharNeedsCheck where the strict decoder must take over instead
// (the length then reads 1): the bytes are no such character, or its mapping has another
// length in UTF-8. A three-byte character whose range has no case has an entry of length 3.
inline constexpr unsigned kCharUpper = 0x10000;
// The separator bit is kCharUpper itself: in proper case an entry's bit selects the half for
// the next character.
inline constexpr unsigned kCharSeparatorShift = 16;
inline constexpr unsigned kCharLengthShift = 17;
inline constexpr std::uint32_t kCharNeedsCheck = 1u << 19;
// A three-byte character without case (length 3): its first two bytes stay as they are, and
// its third byte, which the entry cannot see, must be checked and copied.
inline constexpr std::uint32_t kCharThreeBytes = 1u << 20;
static_assert(1u << kCharSeparatorShift == kCharUpper);

struct CharTable {
    std::uint32_t entries[2 * kCharUpper];
};
const CharTable &CaseCharTable();
// Computes the table; the build does so once and compiles the result in (see CaseTables).
std::unique_ptr<CharTable> BuildCharTable();

// True when none of the 64 code points from `first` (a multiple of 64) on changes in upper or
// lower case, and they are three-byte characters that are no surrogates: the code points that
// share a three-byte character's first two bytes.
bool IsCaselessRange(char32_t first);

} // namespace lettrova
