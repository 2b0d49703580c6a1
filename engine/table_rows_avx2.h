#pragma once

// A 256-entry byte table as AVX2 shuffles of 16 entries, one per value of a byte's high half
// whose row differs from the rows' default: the identity for a case table (digits, punctuation
// and most symbols stay), zero for a class table. A table then takes only a few shuffles.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cstdint>
#include <immintrin.h>

namespace lettrova {

struct Avx2TableRows {
    enum class Default { Identity, Zero };

    __m256i rows[16];
    __m256i highs[16];
    int count = 0;

    __attribute__((target("avx2"))) Avx2TableRows(const std::uint8_t *table, Default byDefault,
                                                  int firstRow = 0) {
        for (int row = firstRow; row < 16; ++row) {
            bool usual = true;
            for (int low = 0; low < 16; ++low) {
                const int entry = byDefault == Default::Identity ? 16 * row + low : 0;
                usual = usual && table[16 * row + low] == entry;
            }
            if (!usual) {
                rows[count] = _mm256_broadcastsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(table + 16 * row)));
                highs[count] = _mm256_set1_epi8(char(row));
                ++count;
            }
        }
    }

    // The table's entries for bytes whose halves are `low` and `high`, over `result`, which
    // bytes whose row was left out keep.
    __attribute__((target("avx2"))) __m256i applyOver(__m256i low, __m256i high,
                                                      __m256i result) const {
        for (int i = 0; i < count; ++i) {
            result = _mm256_blendv_epi8(result, _mm256_shuffle_epi8(rows[i], low),
                                        _mm256_cmpeq_epi8(high, highs[i]));
        }
        return result;
    }
};

} // namespace lettrova

#endif
