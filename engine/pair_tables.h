#pragma once

#include <cstdint>

namespace lettrova {

// Case mapping of text made of ASCII and two-byte UTF-8 characters, one byte at a time: each
// converted byte follows from the byte and one neighbour, so no byte waits for the decoding of
// the ones before it. Entries hold the converted byte, or kPairNeedsCheck where the byte must
// go through the strict decoder instead: it is not valid in such text, it starts a longer
// character, or its character's mapping has another length in UTF-8.
inline constexpr std::uint16_t kPairNeedsCheck = 0x100;

// Index bits: kPairUpper selects the upper-case half (lower case otherwise); kPairContinuing
// marks a continuation byte, indexed as previous byte << 8 | byte; a byte that starts a
// character (ASCII or a lead byte) is indexed as byte << 8 | next byte.
inline constexpr unsigned kPairContinuing = 0x10000;
inline constexpr unsigned kPairUpper = 0x20000;

struct PairTable {
    std::uint16_t entries[2 * kPairUpper];
};
const PairTable &CasePairTable();

} // namespace lettrova

namespace lettrova {

// The same mapping a character at a time, for walking several stretches of text side by side.
// Indexed by kCharUpper (upper case, else lower) | first byte << 8 | second byte. Each entry
// holds the character's converted first and last byte (the same byte for ASCII), its length,
// whether it separates words, and kCharNeedsCheck (its length then reads 1) where the strict
// decoder must take over, as for the pair table.
inline constexpr unsigned kCharUpper = 0x10000;
inline constexpr std::uint32_t kCharNeedsCheck = 1u << 19;
inline constexpr unsigned kCharLengthShift = 16;
inline constexpr unsigned kCharSeparatorShift = 18;

struct CharTable {
    std::uint32_t entries[2 * kCharUpper];
};
const CharTable &CaseCharTable();

} // namespace lettrova
