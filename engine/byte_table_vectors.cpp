// Applies a 256-entry byte table with vector shuffles, for single-byte code pages: from `in` to
// `out`, which may be `in` itself.
#include <QtGlobal>

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "engine/table_rows_avx2.h"

#include <immintrin.h>

namespace lettrova::byte_table {

#define LETTROVA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define LETTROVA_AVX2 __attribute__((target("avx2")))

// Two permutes of 128 entries each, picked by the byte's top bit.
LETTROVA_AVX512 qsizetype ApplyAvx512(const std::uint8_t *table, const std::uint8_t *in,
                                      std::uint8_t *out, qsizetype size) {
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    qsizetype done = 0;
    for (; size - done >= 64; done += 64) {
        __builtin_prefetch(in + done + 1024); // the file's pages come cold
        const __m512i bytes = _mm512_loadu_si512(in + done);
        const __m512i low = _mm512_permutex2var_epi8(t0, bytes, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, bytes, t3);
        const __mmask64 top = _mm512_movepi8_mask(bytes);
        _mm512_storeu_si512(out + done, _mm512_mask_blend_epi8(top, low, high));
    }
    return done;
}

// Proper case: the upper or the lower table by whether the byte before is a word separator
// (NUL, 9 to 13, space; all ASCII, which the tables never change).
LETTROVA_AVX512 qsizetype ApplyProperAvx512(const std::uint8_t *upper, const std::uint8_t *lower,
                                            const std::uint8_t *in, std::uint8_t *out,
                                            qsizetype size, bool &upperNext) {
    const __m512i u0 = _mm512_loadu_si512(upper), u1 = _mm512_loadu_si512(upper + 64),
                  u2 = _mm512_loadu_si512(upper + 128), u3 = _mm512_loadu_si512(upper + 192);
    const __m512i l0 = _mm512_loadu_si512(lower), l1 = _mm512_loadu_si512(lower + 64),
                  l2 = _mm512_loadu_si512(lower + 128), l3 = _mm512_loadu_si512(lower + 192);
    std::uint8_t shift[64]; // each position takes the byte before it
    for (int i = 0; i < 64; ++i) {
        shift[i] = static_cast<std::uint8_t>(63 + i);
    }
    const __m512i shiftIndex = _mm512_loadu_si512(shift);
    // The byte before the first: a separator exactly when the first takes upper case.
    __m512i previous = _mm512_set1_epi8(upperNext ? ' ' : 'a');
    qsizetype done = 0;
    for (; size - done >= 64; done += 64) {
        __builtin_prefetch(in + done + 1024); // the file's pages come cold
        const __m512i bytes = _mm512_loadu_si512(in + done);
        const __m512i before = _mm512_permutex2var_epi8(previous, shiftIndex, bytes);
        const __mmask64 separator =
            _mm512_cmpeq_epi8_mask(before, _mm512_setzero_si512()) |
            _mm512_cmpeq_epi8_mask(before, _mm512_set1_epi8(' ')) |
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(before, _mm512_set1_epi8(9)),
                                   _mm512_set1_epi8(4));
        const __mmask64 top = _mm512_movepi8_mask(bytes);
        const __m512i up = _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(u0, bytes, u1),
                                                  _mm512_permutex2var_epi8(u2, bytes, u3));
        const __m512i low = _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(l0, bytes, l1),
                                                   _mm512_permutex2var_epi8(l2, bytes, l3));
        _mm512_storeu_si512(out + done, _mm512_mask_blend_epi8(separator, low, up));
        previous = bytes;
    }
    if (done > 0) {
        const std::uint8_t last = in[done - 1];
        upperNext = last == 0 || last == ' ' || (last >= 9 && last <= 13);
    }
    return done;
}

namespace {

// Whether the ASCII halves of the tables are the plain ASCII case mapping (under Turkish rules
// they are not: i and I map to letters above 7F).
bool PlainAsciiCase(const std::uint8_t *upper, const std::uint8_t *lower) {
    for (int byte = 0; byte < 128; ++byte) {
        const bool small = byte >= 'a' && byte <= 'z';
        const bool capital = byte >= 'A' && byte <= 'Z';
        if (upper[byte] != (small ? byte - 32 : byte) ||
            lower[byte] != (capital ? byte + 32 : byte)) {
            return false;
        }
    }
    return true;
}

} // namespace

LETTROVA_AVX2 qsizetype ApplyAvx2(const std::uint8_t *table, const std::uint8_t *in,
                                  std::uint8_t *out, qsizetype size) {
    const Avx2TableRows rows(table, Avx2TableRows::Default::Identity);
    const __m256i lowMask = _mm256_set1_epi8(0x0F);
    qsizetype done = 0;
    for (; size - done >= 32; done += 32) {
        __builtin_prefetch(in + done + 1024); // the file's pages come cold
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + done));
        auto *at = reinterpret_cast<__m256i *>(out + done);
        const __m256i low = _mm256_and_si256(bytes, lowMask);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowMask);
        _mm256_storeu_si256(at, rows.applyOver(low, high, bytes));
    }
    return done;
}

// Proper case as on AVX-512: both tables, blended by whether the byte before is a separator.
LETTROVA_AVX2 qsizetype ApplyProperAvx2(const std::uint8_t *upper, const std::uint8_t *lower,
                                        const std::uint8_t *in, std::uint8_t *out, qsizetype size,
                                        bool &upperNext) {
    // With plain ASCII case, ASCII letters flip their 20 bit by arithmetic and the rows cover
    // only the bytes above 7F, which a block of ASCII skips.
    const bool plainAscii = PlainAsciiCase(upper, lower);
    const Avx2TableRows upperRows(upper, Avx2TableRows::Default::Identity, plainAscii ? 8 : 0);
    const Avx2TableRows lowerRows(lower, Avx2TableRows::Default::Identity, plainAscii ? 8 : 0);
    const __m256i lowMask = _mm256_set1_epi8(0x0F);
    // The byte before the first: a separator exactly when the first takes upper case.
    __m256i previous = _mm256_set1_epi8(upperNext ? ' ' : 'a');
    qsizetype done = 0;
    for (; size - done >= 32; done += 32) {
        __builtin_prefetch(in + done + 1024); // the file's pages come cold
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + done));
        auto *at = reinterpret_cast<__m256i *>(out + done);
        // Each position takes the byte before it: the last of `previous` moves in first.
        const __m256i before =
            _mm256_alignr_epi8(bytes, _mm256_permute2x128_si256(previous, bytes, 0x21), 15);
        const __m256i offset = _mm256_sub_epi8(before, _mm256_set1_epi8(9)); // 9 to 13: 0 to 4
        const __m256i separator = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(before, _mm256_setzero_si256()),
                            _mm256_cmpeq_epi8(before, _mm256_set1_epi8(' '))),
            _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(4)), offset));
        previous = bytes;
        __m256i result = bytes;
        if (plainAscii) {
            // Small letters after a separator, capitals elsewhere: (byte - 'a') <= 25 unsigned.
            const __m256i small = _mm256_sub_epi8(bytes, _mm256_set1_epi8('a'));
            const __m256i capital = _mm256_sub_epi8(bytes, _mm256_set1_epi8('A'));
            const __m256i z = _mm256_set1_epi8(25);
            const __m256i isSmall = _mm256_cmpeq_epi8(_mm256_min_epu8(small, z), small);
            const __m256i isCapital = _mm256_cmpeq_epi8(_mm256_min_epu8(capital, z), capital);
            const __m256i flip = _mm256_or_si256(_mm256_and_si256(isSmall, separator),
                                                 _mm256_andnot_si256(separator, isCapital));
            result = _mm256_xor_si256(bytes, _mm256_and_si256(flip, _mm256_set1_epi8(0x20)));
            if (_mm256_movemask_epi8(bytes) == 0) {
                _mm256_storeu_si256(at, result);
                continue;
            }
        }
        const __m256i low = _mm256_and_si256(bytes, lowMask);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowMask);
        _mm256_storeu_si256(at,
                            _mm256_blendv_epi8(lowerRows.applyOver(low, high, result),
                                               upperRows.applyOver(low, high, result), separator));
    }
    if (done > 0) {
        const auto last = static_cast<std::uint8_t>(_mm256_extract_epi8(previous, 31));
        upperNext = last == 0 || last == ' ' || (last >= 9 && last <= 13);
    }
    return done;
}

} // namespace lettrova::byte_table
#endif
