#pragma once

#include <cstdint>

// Tables shared by the vector kernels of every instruction set.
namespace lettrova::kernels {

inline constexpr std::uint8_t kNeedsDecoder = 3 << 6;
inline constexpr std::uint8_t kToggleUpperNeedsDecoder = 0x40;
inline constexpr std::uint8_t kToggleLowerNeedsDecoder = 0xC0;
inline constexpr std::uint8_t kToggleNeedsDecoder = 0x80;

// The character table cut into byte tables of 64 entries, the size one byte permute (or four
// byte shuffles) looks up.
struct BlockTables {
    // By a two-byte character's lead byte (its low five bits), then by its second byte (low
    // six bits) plus 64 for upper case: the converted character as its second byte's low six
    // bits, and in the top two bits its lead byte's change plus one (-1, 0 or +1), or 3
    // where the strict decoder must take over.
    alignas(64) std::uint8_t twoByte[32][128];
    // The same characters for proper case where a 128-entry lookup costs twice a 64-entry one
    // (AVX2): one entry tells both cases. Most letters keep one case and take the other by
    // flipping bits of their second byte (and their lead byte moving by one), so: in bit 7
    // whether the character is the upper-case one (its upper case is itself; its lower case
    // moves the lead byte by +1 where bit 6 is set); else its lower case is itself, its upper
    // case moves the lead byte by -1 where bit 6 is set. Bits 0 to 5 are what the other case
    // flips in the second byte. 0x00 is a character without case; kToggleUpperNeedsDecoder and
    // kToggleLowerNeedsDecoder (bit 6 without bits to flip) send the one case to the decoder,
    // kToggleNeedsDecoder both.
    alignas(64) std::uint8_t twoByteToggle[32][64];
    // Three-byte characters: each 64 code points of the BMP share a lead byte (E0 to EF) and a
    // second byte. The sixteen lead bytes' maps of which of their 64 ranges have no case mapping
    // at all (nor overlong forms or surrogates), such characters passing unchanged, are few
    // patterns (most CJK and Hangul lead bytes have no case anywhere): each pattern different
    // from none gets a bit, up to eight. By the second byte's low six bits, caselessRows has
    // the bits of the patterns that call that range caseless; by the lead byte's low four bits,
    // rowOfLead has its pattern's bit (none beyond the eighth pattern: slower, still right).
    alignas(64) std::uint8_t caselessRows[64];
    alignas(16) std::uint8_t rowOfLead[16];
    // The word separator with each low four bits (space at 0, 9 to 13), zero elsewhere.
    alignas(16) std::uint8_t separatorOfLow[16];
    // Each two-byte lead byte (by its low five bits) four times, for a broadcast that is a load.
    std::uint32_t leadByte4[32];
    // UTF-16 to UTF-8, four code units of the BMP at a time, each encoded in four bytes of its
    // own (one, two or three of them used): by a bit per unit from 0x80 on (bits 0 to 3) and
    // one per unit from 0x800 on (bits 4 to 7), the byte shuffle that packs the used bytes,
    // and how many they are.
    alignas(16) std::uint8_t utf16Pack[256][16];
    std::uint8_t utf16Length[256];
    // UTF-16 below 0x800 to UTF-8, eight code units at a time, each encoded in two bytes of its
    // own (the second one used from 0x80 on): by a bit per unit from 0x80 on, the byte shuffle
    // that packs the used bytes, and how many they are.
    alignas(16) std::uint8_t utf16PackShort[256][16];
    std::uint8_t utf16ShortLength[256];
};

const BlockTables &SharedBlockTables();

// Every byte value repeated over 32 bytes, for vectors of one value taken as a load. Defined
// out of sight of the kernels, so that the compiler cannot build them from an immediate with a
// shuffle in every round, as it does where registers run short.
struct ByteSplats {
    alignas(32) std::uint8_t of[256][32];
};
extern const ByteSplats kByteSplats;

} // namespace lettrova::kernels
