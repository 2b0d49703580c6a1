#pragma once

// UTF-16 to UTF-8, written once with 256-bit operations (sixteen units a block: ASCII packed at
// once, units below 0x800 as one or two bytes packed by a byte shuffle from a table, anything
// else widened to four bytes a unit and packed the same way) and compiled into the table of
// each x86 instruction set by kernels_*.cpp, between its target pragmas; internal linkage for
// the same reason as case_kernels.h.
#include "engine/case_modes.h"
#include "engine/kernels/block_tables.h"
#include "engine/kernels/utf16_case_table.h"

#include <immintrin.h>

#include <cstdint>

namespace lettrova::kernels {
namespace {

// How far ahead of the block the transcoder asks for the input's bytes.
constexpr long kUtf16PrefetchAhead = 1024;

// Stores the packed bytes of each 128-bit half of `packed`, the high half's right after the
// `lowLength` bytes of the low half's; each store writes 16 bytes, scrap after the bytes used.
inline void StoreHalves(__m256i packed, unsigned lowLength, char *out) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + lowLength),
                     _mm256_extracti128_si256(packed, 1));
}

// The byte shuffles of two table rows, one per 128-bit half.
inline __m256i ShufflesOf(const std::uint8_t *low, const std::uint8_t *high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(low))),
        _mm_load_si128(reinterpret_cast<const __m128i *>(high)), 1);
}

// Sixteen code units below 0x800 as UTF-8 at `out`; returns the bytes written. Each unit is
// encoded in the two bytes it lies in, and the second one dropped for ASCII.
inline long PackShortUnits(const BlockTables &tables, __m256i units, char *out) {
    // 0xC0 | unit >> 6 in the low byte, 0x80 | (unit & 0x3F) in the high one.
    const __m256i two = _mm256_or_si256(
        _mm256_or_si256(_mm256_srli_epi16(units, 6),
                        _mm256_slli_epi16(_mm256_and_si256(units, _mm256_set1_epi16(0x3F)), 8)),
        _mm256_set1_epi16(short(0x80C0)));
    const __m256i from80 = _mm256_cmpgt_epi16(units, _mm256_set1_epi16(0x7F));
    const __m256i encoded = _mm256_blendv_epi8(units, two, from80);
    // A byte per unit, each half's eight at the start of its 64-bit words.
    const unsigned bits = unsigned(_mm256_movemask_epi8(_mm256_packs_epi16(from80, from80)));
    const unsigned low = bits & 0xFF;
    const unsigned high = bits >> 16 & 0xFF;
    const __m256i packed = _mm256_shuffle_epi8(
        encoded, ShufflesOf(tables.utf16PackShort[low], tables.utf16PackShort[high]));
    const unsigned lowLength = tables.utf16ShortLength[low];
    StoreHalves(packed, lowLength, out);
    return lowLength + tables.utf16ShortLength[high];
}

// Whether any of sixteen code units is a surrogate (D800 to DFFF).
inline bool HasSurrogates(__m256i units) {
    const __m256i surrogates =
        _mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(short(0xF800))),
                           _mm256_set1_epi16(short(0xD800)));
    return !_mm256_testz_si256(surrogates, surrogates);
}

// Eight code units (32 bits each, below 0x10000, no surrogates) as UTF-8 at `out`; returns the
// bytes written. Each unit is encoded in four bytes of its own, and the used ones packed.
inline long PackEightUnits(const BlockTables &tables, __m256i units, char *out) {
    const __m256i low6 = _mm256_set1_epi32(0x3F);
    const __m256i trail = _mm256_or_si256(_mm256_and_si256(units, low6), _mm256_set1_epi32(0x80));
    const __m256i middle = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(units, 6), low6),
                                           _mm256_set1_epi32(0x80));
    const __m256i two =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(units, 6), _mm256_set1_epi32(0xC0)),
                        _mm256_slli_epi32(trail, 8));
    const __m256i three = _mm256_or_si256(
        _mm256_or_si256(_mm256_srli_epi32(units, 12), _mm256_set1_epi32(0xE0)),
        _mm256_or_si256(_mm256_slli_epi32(middle, 8), _mm256_slli_epi32(trail, 16)));
    const __m256i from80 = _mm256_cmpgt_epi32(units, _mm256_set1_epi32(0x7F));
    const __m256i from800 = _mm256_cmpgt_epi32(units, _mm256_set1_epi32(0x7FF));
    const __m256i encoded =
        _mm256_blendv_epi8(units, _mm256_blendv_epi8(two, three, from800), from80);
    const unsigned twoOrMore = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(from80)));
    const unsigned threeBytes = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(from800)));
    // Per half of four units: a bit per unit from 0x80 on, then one per unit from 0x800 on.
    const unsigned low = (twoOrMore & 0xF) | (threeBytes & 0xF) << 4;
    const unsigned high = twoOrMore >> 4 | (threeBytes & 0xF0);
    const __m256i packed =
        _mm256_shuffle_epi8(encoded, ShufflesOf(tables.utf16Pack[low], tables.utf16Pack[high]));
    const unsigned lowLength = tables.utf16Length[low];
    StoreHalves(packed, lowLength, out);
    return lowLength + tables.utf16Length[high];
}

// As Utf16Kernel says: sixteen units at a time.
qsizetype TranscodeUtf16(const std::uint8_t *data, qsizetype units, char *&out) {
    constexpr qsizetype kBlock = 16;
    const BlockTables &tables = SharedBlockTables();
    char *at = out;
    qsizetype done = 0;
    // A block writes at most 12 bytes of scrap past its UTF-8: the room of four more units.
    for (; units - done >= kBlock + 4; done += kBlock) {
        // The file's pages come cold (or from another core, where a thread read them): asking
        // for their bytes well ahead hides most of the wait for them.
        __builtin_prefetch(data + 2 * done + kUtf16PrefetchAhead);
        const __m256i block =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + 2 * done));
        if (_mm256_testz_si256(block, _mm256_set1_epi16(short(0xFF80)))) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(at),
                             _mm_packus_epi16(_mm256_castsi256_si128(block),
                                              _mm256_extracti128_si256(block, 1)));
            at += kBlock;
            continue;
        }
        if (_mm256_testz_si256(block, _mm256_set1_epi16(short(0xF800)))) {
            at += PackShortUnits(tables, block, at);
            continue;
        }
        if (HasSurrogates(block)) {
            break; // pairs and lone surrogates take the decoder's way
        }
        at += PackEightUnits(tables, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(block)), at);
        at += PackEightUnits(tables, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(block, 1)), at);
    }
    out = at;
    return done;
}

// Eight entries of the unit table (see Utf16CaseTable) as UTF-8 at `out`; returns the bytes
// written. Each entry's used bytes are packed as PackEightUnits packs.
inline long PackEightEntries(const BlockTables &tables, __m256i entries, char *out) {
    const unsigned twoOrMore = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(entries)));
    const unsigned threeBytes =
        unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(entries, 1))));
    const unsigned low = (twoOrMore & 0xF) | (threeBytes & 0xF) << 4;
    const unsigned high = twoOrMore >> 4 | (threeBytes & 0xF0);
    const __m256i packed =
        _mm256_shuffle_epi8(entries, ShufflesOf(tables.utf16Pack[low], tables.utf16Pack[high]));
    const unsigned lowLength = tables.utf16Length[low];
    StoreHalves(packed, lowLength, out);
    return lowLength + tables.utf16Length[high];
}

// All ones in each 16-bit unit that is a word separator (NUL, 9 to 13, space).
inline __m256i SeparatorUnits(__m256i units) {
    const __m256i control =
        _mm256_cmpgt_epi16(_mm256_set1_epi16(5), _mm256_sub_epi16(units, _mm256_set1_epi16(9)));
    const __m256i inControl = _mm256_and_si256(
        control, _mm256_cmpgt_epi16(units, _mm256_set1_epi16(8))); // 9 to 13, no wrap-around
    return _mm256_or_si256(
        _mm256_or_si256(inControl, _mm256_cmpeq_epi16(units, _mm256_setzero_si256())),
        _mm256_cmpeq_epi16(units, _mm256_set1_epi16(' ')));
}

// As Utf16CaseKernel says: sixteen units at a time, each looked up in the unit table by a
// gather (ASCII blocks by arithmetic), so mapping and encoding are one step. In proper case a
// unit takes upper case where the unit before it separates words: the separators moved on by
// one unit, the last one of the block before carried in.
template <CaseMode Walk>
qsizetype ConvertUtf16Case(const std::uint8_t *data, qsizetype units, char *&out, bool &upperNext) {
    constexpr bool kProper = Walk == CaseMode::Proper;
    if (!kProper && upperNext != (Walk == CaseMode::Upper)) {
        return 0; // sentence case: its first character goes the slow way
    }
    constexpr qsizetype kBlock = 16;
    const BlockTables &tables = SharedBlockTables();
    const int *entries = reinterpret_cast<const int *>(CaseUtf16Table().entries);
    const __m256i fixedUpper = _mm256_set1_epi32(Walk == CaseMode::Upper ? 1 : 0);
    // The separators of the block before, of which only the last unit's counts.
    __m256i separatorsBefore = upperNext ? _mm256_set1_epi16(-1) : _mm256_setzero_si256();
    char *at = out;
    qsizetype done = 0;
    // A block writes at most 12 bytes of scrap past its UTF-8: the room of four more units.
    for (; units - done >= kBlock + 4; done += kBlock) {
        __builtin_prefetch(data + 2 * done + kUtf16PrefetchAhead);
        const __m256i block =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + 2 * done));
        if (HasSurrogates(block)) {
            break; // pairs and lone surrogates take the decoder's way
        }
        __m256i upperAt = _mm256_setzero_si256(); // all ones where a unit takes upper case
        if constexpr (kProper) {
            const __m256i separators = SeparatorUnits(block);
            // One unit on: the high half of the block before, then the low half of this one.
            upperAt = _mm256_alignr_epi8(
                separators, _mm256_permute2x128_si256(separatorsBefore, separators, 0x21), 14);
            separatorsBefore = separators;
        }
        if (_mm256_testz_si256(block, _mm256_set1_epi16(short(0xFF80)))) {
            const __m256i lowers =
                _mm256_and_si256(_mm256_cmpgt_epi16(block, _mm256_set1_epi16('a' - 1)),
                                 _mm256_cmpgt_epi16(_mm256_set1_epi16('z' + 1), block));
            const __m256i uppers =
                _mm256_and_si256(_mm256_cmpgt_epi16(block, _mm256_set1_epi16('A' - 1)),
                                 _mm256_cmpgt_epi16(_mm256_set1_epi16('Z' + 1), block));
            __m256i flip;
            if constexpr (kProper) {
                flip = _mm256_or_si256(_mm256_and_si256(lowers, upperAt),
                                       _mm256_andnot_si256(upperAt, uppers));
            } else {
                flip = Walk == CaseMode::Upper ? lowers : uppers;
            }
            const __m256i cased =
                _mm256_xor_si256(block, _mm256_and_si256(flip, _mm256_set1_epi16(0x20)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(at),
                             _mm_packus_epi16(_mm256_castsi256_si128(cased),
                                              _mm256_extracti128_si256(cased, 1)));
            at += kBlock;
            continue;
        }
        const __m256i low = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(block));
        const __m256i high = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(block, 1));
        __m256i lowUpper = fixedUpper;
        __m256i highUpper = fixedUpper;
        if constexpr (kProper) {
            const __m256i one = _mm256_set1_epi32(1);
            lowUpper =
                _mm256_and_si256(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(upperAt)), one);
            highUpper =
                _mm256_and_si256(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(upperAt, 1)), one);
        }
        const __m256i lowEntries = _mm256_i32gather_epi32(
            entries, _mm256_or_si256(_mm256_slli_epi32(low, 1), lowUpper), 4);
        const __m256i highEntries = _mm256_i32gather_epi32(
            entries, _mm256_or_si256(_mm256_slli_epi32(high, 1), highUpper), 4);
        at += PackEightEntries(tables, lowEntries, at);
        at += PackEightEntries(tables, highEntries, at);
    }
    out = at;
    if constexpr (kProper) {
        upperNext = _mm256_extract_epi16(separatorsBefore, 15) != 0;
    }
    return done;
}

} // namespace
} // namespace lettrova::kernels
