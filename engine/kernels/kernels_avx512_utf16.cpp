// UTF-16 kernels for processors with AVX-512 byte compression (VBMI2), which the AVX-512 tier
// takes where the processor has it: 32 code units at a time, each encoded into (or looked up as)
// a 32-bit lane and the used bytes packed by one compression.
#include "engine/kernels/tier_tables.h"

#if defined(LETTROVA_X86_KERNELS)
#include "engine/kernels/utf16_case_table.h"

#include <QtGlobal>

#include <cstdint>
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(                                                                      \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"))),            \
    apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")
#endif

// GCC 12 warns about the undefined vector that the unmasked intrinsics start from.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace lettrova::kernels {
namespace {

// Whether any of 32 code units is a surrogate (D800 to DFFF).
inline bool HasSurrogates(__m512i units) {
    return _mm512_cmpeq_epi16_mask(_mm512_and_si512(units, _mm512_set1_epi16(short(0xF800))),
                                   _mm512_set1_epi16(short(0xD800))) != 0;
}

// Sixteen code units of the BMP without surrogates (32 bits each) as UTF-8 at `out`; returns
// the bytes written. Writes 64 bytes: scrap after the UTF-8.
inline long PackSixteenUnits(__m512i units, char *out) {
    const __m512i low6 = _mm512_set1_epi32(0x3F);
    const __m512i trail = _mm512_or_si512(_mm512_and_si512(units, low6), _mm512_set1_epi32(0x80));
    const __m512i middle = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(units, 6), low6),
                                           _mm512_set1_epi32(0x80));
    const __m512i two =
        _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(units, 6), _mm512_set1_epi32(0xC0)),
                        _mm512_slli_epi32(trail, 8));
    const __m512i three = _mm512_or_si512(
        _mm512_or_si512(_mm512_srli_epi32(units, 12), _mm512_set1_epi32(0xE0)),
        _mm512_or_si512(_mm512_slli_epi32(middle, 8), _mm512_slli_epi32(trail, 16)));
    const __mmask16 from80 = _mm512_cmpgt_epu32_mask(units, _mm512_set1_epi32(0x7F));
    const __mmask16 from800 = _mm512_cmpgt_epu32_mask(units, _mm512_set1_epi32(0x7FF));
    const __m512i encoded =
        _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(units, from80, two), from800, three);
    // Per unit of four bytes: the first always, the second from 0x80 on, the third from 0x800.
    const std::uint64_t used = 0x1111111111111111ULL | _pdep_u64(from80, 0x2222222222222222ULL) |
                               _pdep_u64(from800, 0x4444444444444444ULL);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(used, encoded));
    return long(_mm_popcnt_u64(used));
}

// As Utf16Kernel says: 32 units at a time; a block of ASCII packs at once.
qsizetype TranscodeUtf16Compressed(const std::uint8_t *data, qsizetype units, char *&out) {
    constexpr qsizetype kBlock = 32;
    char *at = out;
    qsizetype done = 0;
    // Each block writes at most 112 bytes past `at`: with a block after it, there is room.
    for (; units - done >= 2 * kBlock; done += kBlock) {
        const __m512i block = _mm512_loadu_si512(data + 2 * done);
        if (HasSurrogates(block)) {
            break; // pairs and lone surrogates take the decoder's way
        }
        if (_mm512_test_epi16_mask(block, _mm512_set1_epi16(short(0xFF80))) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(at), _mm512_cvtepi16_epi8(block));
            at += kBlock;
            continue;
        }
        at += PackSixteenUnits(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(block)), at);
        at += PackSixteenUnits(_mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(block, 1)), at);
    }
    out = at;
    return done;
}

// As Utf16CaseKernel says: 32 units at a time, each looked up in the unit table by a gather of
// sixteen at a time (a block of ASCII by arithmetic), the used bytes of the entries packed by
// one compression. In proper case a unit takes upper case where the unit before it separates
// words: the separators' mask moved on by one, the last one of the block before carried in.
template <CaseMode Walk>
qsizetype ConvertUtf16CaseCompressed(const std::uint8_t *data, qsizetype units, char *&out,
                                     bool &upperNext) {
    constexpr bool kProper = Walk == CaseMode::Proper;
    if (!kProper && upperNext != (Walk == CaseMode::Upper)) {
        return 0; // sentence case: its first character goes the slow way
    }
    constexpr qsizetype kBlock = 32;
    const int *entries = reinterpret_cast<const int *>(CaseUtf16Table().entries);
    const __m512i fixedUpper = _mm512_set1_epi32(Walk == CaseMode::Upper ? 1 : 0);
    std::uint32_t separatorBefore = upperNext ? 1 : 0; // the last unit of the block before
    char *at = out;
    qsizetype done = 0;
    // Each half of a block writes 64 bytes, at most 48 of them scrap past its UTF-8: the room of
    // sixteen more units.
    for (; units - done >= kBlock + 16; done += kBlock) {
        __builtin_prefetch(data + 2 * done + 1024);
        const __m512i block = _mm512_loadu_si512(data + 2 * done);
        if (HasSurrogates(block)) {
            break; // pairs and lone surrogates take the decoder's way
        }
        __mmask32 upperAt = 0;
        if constexpr (kProper) {
            const __mmask32 separators =
                _mm512_cmpeq_epi16_mask(block, _mm512_setzero_si512()) |
                _mm512_cmpeq_epi16_mask(block, _mm512_set1_epi16(' ')) |
                _mm512_cmplt_epu16_mask(_mm512_sub_epi16(block, _mm512_set1_epi16(9)),
                                        _mm512_set1_epi16(5));
            upperAt = separators << 1 | separatorBefore;
            separatorBefore = separators >> 31;
        }
        if (_mm512_test_epi16_mask(block, _mm512_set1_epi16(short(0xFF80))) == 0) {
            const __mmask32 lowers = _mm512_cmplt_epu16_mask(
                _mm512_sub_epi16(block, _mm512_set1_epi16('a')), _mm512_set1_epi16(26));
            const __mmask32 uppers = _mm512_cmplt_epu16_mask(
                _mm512_sub_epi16(block, _mm512_set1_epi16('A')), _mm512_set1_epi16(26));
            __mmask32 flip;
            if constexpr (kProper) {
                flip = (lowers & upperAt) | (uppers & ~upperAt);
            } else {
                flip = Walk == CaseMode::Upper ? lowers : uppers;
            }
            const __m512i casedUnits =
                _mm512_xor_si512(block, _mm512_maskz_mov_epi16(flip, _mm512_set1_epi16(0x20)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(at), _mm512_cvtepi16_epi8(casedUnits));
            at += kBlock;
            continue;
        }
        for (int half = 0; half < 2; ++half) {
            const __m512i unitsOfHalf = _mm512_cvtepu16_epi32(
                half == 0 ? _mm512_castsi512_si256(block) : _mm512_extracti64x4_epi64(block, 1));
            __m512i upper = fixedUpper;
            if constexpr (kProper) {
                upper =
                    _mm512_maskz_mov_epi32(__mmask16(upperAt >> (16 * half)), _mm512_set1_epi32(1));
            }
            const __m512i found = _mm512_i32gather_epi32(
                _mm512_or_si512(_mm512_slli_epi32(unitsOfHalf, 1), upper), entries, 4);
            const __mmask16 twoOrMore = _mm512_cmplt_epi32_mask(found, _mm512_setzero_si512());
            const __mmask16 threeBytes =
                _mm512_test_epi32_mask(found, _mm512_set1_epi32(int(kUnitThreeBytes)));
            const std::uint64_t used = 0x1111111111111111ULL |
                                       _pdep_u64(twoOrMore, 0x2222222222222222ULL) |
                                       _pdep_u64(threeBytes, 0x4444444444444444ULL);
            _mm512_storeu_si512(at, _mm512_maskz_compress_epi8(used, found));
            at += _mm_popcnt_u64(used);
        }
    }
    out = at;
    if constexpr (kProper) {
        upperNext = separatorBefore != 0;
    }
    return done;
}

} // namespace

Utf16Kernel CompressedUtf16Kernel() {
    return TranscodeUtf16Compressed;
}

Utf16CaseKernel CompressedUtf16CaseKernel(CaseMode walk) {
    switch (walk) {
    case CaseMode::Upper:
        return ConvertUtf16CaseCompressed<CaseMode::Upper>;
    case CaseMode::Proper:
        return ConvertUtf16CaseCompressed<CaseMode::Proper>;
    case CaseMode::Lower:
    case CaseMode::Sentence:
        break;
    }
    return ConvertUtf16CaseCompressed<CaseMode::Lower>;
}

} // namespace lettrova::kernels

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
