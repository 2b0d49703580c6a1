#pragma once

// The vector operations the generic kernels use, for AVX2: 32 bytes at a time, masks as
// all-ones bytes. Include only between the target pragmas of kernels_avx2.cpp.
#include "engine/kernels/block_tables.h"

#include <immintrin.h>

#include <cstdint>

namespace lettrova::kernels {
namespace {

struct Avx2 {
    static constexpr long kWidth = 32;
    // A 128-entry lookup takes eight shuffles: proper case looks up twoByteToggle instead.
    static constexpr bool kProperByToggle = true;
    using Vec = __m256i;
    using Mask = __m256i;       // all ones in a byte that is in
    using Bits = std::uint32_t; // one bit per byte

    static Vec Load(const void *at) { return _mm256_loadu_si256(static_cast<const Vec *>(at)); }
    static void Store(void *at, Vec bytes) { _mm256_storeu_si256(static_cast<Vec *>(at), bytes); }
    static Vec Set(std::uint8_t value) { return Load(kByteSplats.of[value]); }
    static Vec Zero() { return _mm256_setzero_si256(); }
    // Four bytes in every four: a broadcast straight from memory, which takes no shuffle.
    static Vec Broadcast4(const std::uint32_t *at) { return _mm256_set1_epi32(int(*at)); }

    static Bits ToBits(Mask mask) { return Bits(_mm256_movemask_epi8(mask)); }
    static Mask FromBits(Bits bits) {
        const Vec spread =
            _mm256_shuffle_epi8(_mm256_set1_epi32(int(bits)),
                                _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                                 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
        const Vec select = _mm256_set1_epi64x(0x8040201008040201);
        return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
    }
    // Each position moved one on; the first takes the last position of `previous`.
    static Mask ShiftMaskOnFrom(Mask previous, Mask mask) { return ShiftOnFrom(previous, mask); }
    static Mask NoMask() { return Zero(); }
    static Mask LastOnly(bool last) { return FromBits(Bits(last) << 31); }
    static Mask MaskOr(Mask a, Mask b) { return _mm256_or_si256(a, b); }
    static Mask MaskAnd(Mask a, Mask b) { return _mm256_and_si256(a, b); }
    static Mask MaskAndNot(Mask a, Mask notB) { return _mm256_andnot_si256(notB, a); }
    static Mask MaskXor(Mask a, Mask b) { return _mm256_xor_si256(a, b); }

    static Mask Eq(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
    static Mask HighBit(Vec bytes) { return _mm256_cmpgt_epi8(Zero(), bytes); }
    static Mask AnyOf(Vec bytes, std::uint8_t bits) {
        return _mm256_xor_si256(_mm256_cmpeq_epi8(_mm256_and_si256(bytes, Set(bits)), Zero()),
                                Set(0xFF));
    }
    // Bytes from `first` to `last`, taken as unsigned.
    static Mask InRange(Vec bytes, std::uint8_t first, std::uint8_t last) {
        const Vec offset = _mm256_sub_epi8(bytes, Set(first));
        return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, Set(std::uint8_t(last - first))), offset);
    }

    static Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    static Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    static Vec Xor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
    static Vec Add(Vec a, Vec b) { return _mm256_add_epi8(a, b); }
    static Vec Sub(Vec a, Vec b) { return _mm256_sub_epi8(a, b); }
    static Vec TopTwoBits(Vec bytes) {
        return _mm256_and_si256(_mm256_srli_epi16(bytes, 6), Set(3));
    }
    static Vec Select(Mask mask, Vec no, Vec yes) { return _mm256_blendv_epi8(no, yes, mask); }
    static Vec ZeroUnless(Mask mask, Vec bytes) { return _mm256_and_si256(mask, bytes); }
    // Each byte moved one position on; the first position gets the last byte of `previous`.
    static Vec ShiftOnFrom(Vec previous, Vec bytes) {
        return _mm256_alignr_epi8(bytes, _mm256_permute2x128_si256(previous, bytes, 0x21), 15);
    }

    // A 64-entry lookup by the low six bits of each byte: the byte shuffle takes 16 entries,
    // so each quarter of the table gets an index of its own that is in range (0x70 to 0x7F)
    // only for its own entries; elsewhere the top bit is set and the shuffle gives 0. The
    // quarters then merge by OR, without blends.
    struct Index {
        Vec quarter[4];
    };
    static Index IndexOf(Vec bytes) {
        const Vec low = _mm256_and_si256(bytes, Set(0x3F));
        const Vec inRange = Set(0x70);
        return {{_mm256_adds_epu8(low, inRange),
                 _mm256_adds_epu8(_mm256_sub_epi8(low, Set(16)), inRange),
                 _mm256_adds_epu8(_mm256_sub_epi8(low, Set(32)), inRange),
                 _mm256_adds_epu8(_mm256_sub_epi8(low, Set(48)), inRange)}};
    }
    static Vec Table16(const std::uint8_t *at) {
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(at)));
    }
    static Vec LookUp64(const std::uint8_t *table, const Index &index) {
        return _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(Table16(table), index.quarter[0]),
                            _mm256_shuffle_epi8(Table16(table + 16), index.quarter[1])),
            _mm256_or_si256(_mm256_shuffle_epi8(Table16(table + 32), index.quarter[2]),
                            _mm256_shuffle_epi8(Table16(table + 48), index.quarter[3])));
    }
    // A 128-entry lookup by the low six bits of each byte, in the second half where `upper`.
    // (The index by address: copied, it went through memory.)
    struct CaseIndex {
        const Index *index;
        Mask upper;
    };
    static CaseIndex CaseIndexOf(const Index &index, Mask upper) { return {&index, upper}; }
    static Vec LookUpCase(const std::uint8_t *table, const CaseIndex &index) {
        return Select(index.upper, LookUp64(table, *index.index),
                      LookUp64(table + 64, *index.index));
    }
    // A 16-entry lookup by the low four bits of each byte below 0x80; zero for the others.
    static Vec LookUpAscii16(const std::uint8_t *table, Vec bytes) {
        return _mm256_shuffle_epi8(Table16(table), bytes);
    }
    // A 16-entry lookup by the low four bits of each byte.
    static Vec LookUp16(const std::uint8_t *table, Vec bytes) {
        return _mm256_shuffle_epi8(Table16(table), _mm256_and_si256(bytes, Set(0x0F)));
    }
};

} // namespace
} // namespace lettrova::kernels
