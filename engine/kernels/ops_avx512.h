#pragma once

// The vector operations the generic kernels use, for AVX-512 with byte permutes: 64 bytes at a
// time, masks in mask registers. Include only between the target pragmas of kernels_avx512.cpp.
#include <immintrin.h>

#include <cstdint>

namespace lettrova::kernels {
namespace {

struct Avx512 {
    static constexpr long kWidth = 64;
    // A 128-entry lookup is one permute, as cheap as a 64-entry one.
    static constexpr bool kProperByToggle = false;
    using Vec = __m512i;
    using Mask = __mmask64;     // one bit per byte
    using Bits = std::uint64_t; // the same bits as an integer

    static Vec Load(const void *at) { return _mm512_loadu_si512(at); }
    static void Store(void *at, Vec bytes) { _mm512_storeu_si512(at, bytes); }
    static Vec Set(std::uint8_t value) { return _mm512_set1_epi8(char(value)); }
    static Vec Zero() { return _mm512_setzero_si512(); }
    // Four bytes in every four: a broadcast straight from memory, which takes no shuffle.
    static Vec Broadcast4(const std::uint32_t *at) { return _mm512_set1_epi32(int(*at)); }

    static Bits ToBits(Mask mask) { return mask; }
    static Mask FromBits(Bits bits) { return bits; }
    // Each position moved one on; the first takes the last position of `previous`.
    static Mask ShiftMaskOnFrom(Mask previous, Mask mask) { return mask << 1 | previous >> 63; }
    static Mask NoMask() { return 0; }
    static Mask LastOnly(bool last) { return Mask(last) << 63; }
    static Mask MaskOr(Mask a, Mask b) { return a | b; }
    static Mask MaskAnd(Mask a, Mask b) { return a & b; }
    static Mask MaskAndNot(Mask a, Mask notB) { return a & ~notB; }
    static Mask MaskXor(Mask a, Mask b) { return a ^ b; }

    static Mask Eq(Vec a, Vec b) { return _mm512_cmpeq_epi8_mask(a, b); }
    static Mask HighBit(Vec bytes) { return _mm512_movepi8_mask(bytes); }
    static Mask AnyOf(Vec bytes, std::uint8_t bits) {
        return _mm512_test_epi8_mask(bytes, Set(bits));
    }
    // Bytes from `first` to `last`, taken as unsigned.
    static Mask InRange(Vec bytes, std::uint8_t first, std::uint8_t last) {
        return _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, Set(first)),
                                      Set(std::uint8_t(last - first)));
    }

    static Vec And(Vec a, Vec b) { return _mm512_and_si512(a, b); }
    static Vec Or(Vec a, Vec b) { return _mm512_or_si512(a, b); }
    static Vec Xor(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
    static Vec Add(Vec a, Vec b) { return _mm512_add_epi8(a, b); }
    static Vec Sub(Vec a, Vec b) { return _mm512_sub_epi8(a, b); }
    static Vec TopTwoBits(Vec bytes) { // each byte's top two bits as 0 to 3
        return _mm512_and_si512(_mm512_srli_epi16(bytes, 6), Set(3));
    }
    static Vec Select(Mask mask, Vec no, Vec yes) { return _mm512_mask_blend_epi8(mask, no, yes); }
    static Vec ZeroUnless(Mask mask, Vec bytes) { return _mm512_maskz_mov_epi8(mask, bytes); }
    // Each byte moved one position on; the first position gets the last byte of `previous`.
    static Vec ShiftOnFrom(Vec previous, Vec bytes) {
        alignas(64) static constexpr std::uint8_t kPrevious[64] = {
            127, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
            21,  22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
            43,  44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
        return _mm512_permutex2var_epi8(bytes, Load(kPrevious), previous);
    }

    // A 64-entry lookup by the low six bits of each byte: one permute. (The masked forms of
    // the intrinsics, since GCC 12 warns about the undefined vector the others start from.)
    struct Index {
        Vec bytes;
    };
    static Index IndexOf(Vec bytes) { return {bytes}; }
    static Vec LookUp64(const std::uint8_t *table, const Index &index) {
        return _mm512_maskz_permutexvar_epi8(~Mask(0), index.bytes, Load(table));
    }
    // A 128-entry lookup by the low six bits of each byte, in the second half where `upper`:
    // one permute of two tables.
    struct CaseIndex {
        Vec bytes;
    };
    static CaseIndex CaseIndexOf(const Index &index, Mask upper) {
        // The permute reads the low seven bits; a second byte's bit 6 is clear.
        return {_mm512_mask_add_epi8(index.bytes, upper, index.bytes, Set(0x40))};
    }
    static Vec LookUpCase(const std::uint8_t *table, const CaseIndex &index) {
        return _mm512_permutex2var_epi8(Load(table), index.bytes, Load(table + 64));
    }
    // A 16-entry lookup by the low four bits of each byte below 0x80; zero for the others.
    static Vec LookUpAscii16(const std::uint8_t *table, Vec bytes) {
        return _mm512_shuffle_epi8(
            _mm512_maskz_broadcast_i32x4(0xFFFF,
                                         _mm_load_si128(reinterpret_cast<const __m128i *>(table))),
            bytes);
    }
    // A 16-entry lookup by the low four bits of each byte.
    static Vec LookUp16(const std::uint8_t *table, Vec bytes) {
        const Vec entries = _mm512_maskz_broadcast_i32x4(
            0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i *>(table)));
        return _mm512_shuffle_epi8(entries, _mm512_and_si512(bytes, Set(0x0F)));
    }
};

} // namespace
} // namespace lettrova::kernels
