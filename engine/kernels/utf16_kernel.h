#pragma once

// UTF-16 to UTF-8, written once with 128-bit operations (four units widened to four bytes
// each, packed by a byte shuffle from a table) and compiled into the table of each x86
// instruction set by kernels_*.cpp, between its target pragmas; internal linkage for the same
// reason as case_kernels.h.
#include "engine/kernels/block_tables.h"

#include <immintrin.h>

#include <cstdint>

namespace lettrova::kernels {
namespace {

// Four code units (32 bits each, below 0x10000) as UTF-8 at `out`; returns the bytes written.
// Writes 16 bytes: scrap after the UTF-8.
inline long PackFourUnits(const BlockTables &tables, __m128i units, char *out) {
    const __m128i low6 = _mm_set1_epi32(0x3F);
    const __m128i trail = _mm_and_si128(units, low6); // last byte's bits
    const __m128i middle = _mm_and_si128(_mm_srli_epi32(units, 6), low6);
    const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 6), _mm_set1_epi32(0xC0)),
                                     _mm_slli_epi32(_mm_or_si128(trail, _mm_set1_epi32(0x80)), 8));
    const __m128i three =
        _mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 12), _mm_set1_epi32(0xE0)),
                     _mm_or_si128(_mm_slli_epi32(_mm_or_si128(middle, _mm_set1_epi32(0x80)), 8),
                                  _mm_slli_epi32(_mm_or_si128(trail, _mm_set1_epi32(0x80)), 16)));
    const __m128i from80 = _mm_cmpgt_epi32(units, _mm_set1_epi32(0x7F));
    const __m128i from800 = _mm_cmpgt_epi32(units, _mm_set1_epi32(0x7FF));
    const __m128i encoded = _mm_blendv_epi8(units, _mm_blendv_epi8(two, three, from800), from80);
    const unsigned classes = unsigned(_mm_movemask_ps(_mm_castsi128_ps(from80))) |
                             unsigned(_mm_movemask_ps(_mm_castsi128_ps(from800))) << 4;
    const __m128i pack =
        _mm_load_si128(reinterpret_cast<const __m128i *>(tables.utf16Pack[classes]));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(encoded, pack));
    return tables.utf16Length[classes];
}

// As Utf16Kernel says: eight units at a time; a block of ASCII packs at once.
qsizetype TranscodeUtf16(const std::uint8_t *data, qsizetype units, char *&out) {
    constexpr qsizetype kBlock = 8;
    const BlockTables &tables = SharedBlockTables();
    char *at = out;
    qsizetype done = 0;
    // Each block writes at most 28 bytes past `at`: with a block after it, there is room.
    for (; units - done >= 2 * kBlock; done += kBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * done));
        const __m128i surrogates = _mm_cmpeq_epi16(
            _mm_and_si128(block, _mm_set1_epi16(short(0xF800))), _mm_set1_epi16(short(0xD800)));
        if (_mm_movemask_epi8(surrogates) != 0) {
            break; // pairs and lone surrogates take the decoder's way
        }
        if (_mm_testz_si128(block, _mm_set1_epi16(short(0xFF80)))) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(at), _mm_packus_epi16(block, block));
            at += kBlock;
            continue;
        }
        at += PackFourUnits(tables, _mm_cvtepu16_epi32(block), at);
        at += PackFourUnits(tables, _mm_cvtepu16_epi32(_mm_srli_si128(block, 8)), at);
    }
    out = at;
    return done;
}

} // namespace
} // namespace lettrova::kernels
