#pragma once

#include <cstdint>
#include <memory>

namespace lettrova {

// Case mapping of text made of ASCII and two-byte UTF-8 characters, a character at a time
// from its first two bytes, without decoding or branching on its length. Indexed by
// kCharProper (proper case, else upper or lower case) | kCharUpper (the first character in
// upper case, else in lower case) | CharIndex(first byte, second byte): the two bytes as a
// little-endian load reads them. Each entry holds the character's converted first and last
// byte (the same byte for ASCII), its length, whether it separates words, and kCharNeedsCheck
// where the strict decoder must take over instead (the length then reads 0 and the separator
// bit is the half's own, so that a walk that goes by them stays on it): the bytes are no such
// character, or its mapping has another length in UTF-8. A three-byte character whose range
// has no case has an entry of length 3. Two ASCII bytes are taken together (length 2), the
// second in the case its mode gives it after the first: upper and lower case convert every
// letter alike, proper case puts it in upper case after a separator, so proper case has
// halves of its own. The separator bit is then the second byte's.
inline constexpr unsigned kCharUpper = 0x10000;
inline constexpr unsigned kCharProper = 2 * kCharUpper;
// The separator bit is kCharUpper itself: in proper case an entry's bit selects the half for
// the next character.
inline constexpr unsigned kCharSeparatorShift = 16;
inline constexpr std::uint32_t kCharNeedsCheck = 1u << 19;
// A three-byte character without case (length 3): its first two bytes stay as they are, and
// its third byte, which the entry cannot see, must be checked and copied. The flag is the two
// top bits of that third byte in a little-endian load of the character's first four bytes, so
// that (those four bytes ^ kCharThirdByteContinues) & entry keeps them where the third byte is
// no continuation byte.
inline constexpr std::uint32_t kCharThreeBytes = 0xC0u << 16;
inline constexpr std::uint32_t kCharThirdByteContinues = 0x80u << 16;
// The length is the top of the entry: no mask needed.
inline constexpr unsigned kCharLengthShift = 24;
static_assert(1u << kCharSeparatorShift == kCharUpper);

// The index (in either half) of the character whose first two bytes are these.
constexpr std::uint32_t CharIndex(std::uint32_t first, std::uint32_t second) {
    return second << 8 | first;
}

struct CharTable {
    std::uint32_t entries[2 * kCharProper];
};
const CharTable &CaseCharTable();
// Computes the table; the build does so once and compiles the result in (see CaseTables).
std::unique_ptr<CharTable> BuildCharTable();

// True when none of the 64 code points from `first` (a multiple of 64) on changes in upper or
// lower case, and they are three-byte characters that are no surrogates: the code points that
// share a three-byte character's first two bytes.
bool IsCaselessRange(char32_t first);

} // namespace lettrova
