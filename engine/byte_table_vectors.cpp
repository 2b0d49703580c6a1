// Applies a 256-entry byte table with vector shuffles, for single-byte code pages.
#include <QtGlobal>

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace lettrova::byte_table {

#define LETTROVA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define LETTROVA_AVX2 __attribute__((target("avx2")))

// Two permutes of 128 entries each, picked by the byte's top bit.
LETTROVA_AVX512 qsizetype ApplyAvx512(const std::uint8_t *table, std::uint8_t *data,
                                      qsizetype size) {
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    qsizetype done = 0;
    for (; size - done >= 64; done += 64) {
        const __m512i bytes = _mm512_loadu_si512(data + done);
        const __m512i low = _mm512_permutex2var_epi8(t0, bytes, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, bytes, t3);
        const __mmask64 top = _mm512_movepi8_mask(bytes);
        _mm512_storeu_si512(data + done, _mm512_mask_blend_epi8(top, low, high));
    }
    return done;
}

// Sixteen shuffles of 16 entries, one per value of the byte's high half.
LETTROVA_AVX2 qsizetype ApplyAvx2(const std::uint8_t *table, std::uint8_t *data, qsizetype size) {
    __m256i rows[16];
    for (int row = 0; row < 16; ++row) {
        rows[row] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(table + 16 * row)));
    }
    const __m256i lowMask = _mm256_set1_epi8(0x0F);
    qsizetype done = 0;
    for (; size - done >= 32; done += 32) {
        auto *at = reinterpret_cast<__m256i *>(data + done);
        const __m256i bytes = _mm256_loadu_si256(at);
        const __m256i low = _mm256_and_si256(bytes, lowMask);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowMask);
        __m256i result = _mm256_setzero_si256();
        for (int row = 0; row < 16; ++row) {
            const __m256i picked = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(char(row)));
            result = _mm256_or_si256(result,
                                     _mm256_and_si256(picked, _mm256_shuffle_epi8(rows[row], low)));
        }
        _mm256_storeu_si256(at, result);
    }
    return done;
}

} // namespace lettrova::byte_table
#endif
