// The block walk of code pages with lead bytes in vector registers (see code_page_blocks.h).
#include "engine/code_page_blocks.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "engine/table_rows_avx2.h"

#include <immintrin.h>

namespace lettrova::code_page_blocks {

// Marked functions may use AVX-512 with its byte and byte-permute instructions, even where the
// rest of the build does not; they may only run on processors that have these.
#define LETTROVA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define LETTROVA_AVX2 __attribute__((target("avx2")))

namespace {

// The masks get bit i from byte i, but trailNext and changingTrailNext must describe byte i + 1.
// Both move down a bit and take byte 64's class in bit 63. Reading block[64] is in bounds because
// the walks run a block only while at least kBlockReach bytes remain.
inline void TakeByteAfter(const BlockTables &t, const std::uint8_t *block, BlockMasks &m) {
    const std::uint8_t after = t.classes[block[64]];
    m.trailNext = m.trailNext >> 1 | std::uint64_t((after & kTrail) != 0) << 63;
    m.changingTrailNext = m.changingTrailNext >> 1 | std::uint64_t((after & kChangingTrail) != 0)
                                                         << 63;
}

// A bit of each of 64 bytes, moved to the bytes' top bits by `shift`.
LETTROVA_AVX2 inline std::uint64_t Bits64(__m256i low, __m256i high, int shift) {
    // Shifting each 16-bit lane left by `shift` brings bit 7 - shift of every byte to its top bit,
    // which movemask collects. Bits that spill out of the low byte land in the high byte's low
    // bits and never reach its top.
    return std::uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(low, shift))) |
           std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(high, shift)))) << 32;
}

LETTROVA_AVX512 inline std::uint64_t Bits64(__m512i classes, std::uint8_t bit) {
    return _mm512_test_epi8_mask(classes, _mm512_set1_epi8(char(bit)));
}

// 32 bits as 32 bytes of 20 where a bit is set.
LETTROVA_AVX2 inline __m256i FlipBytes(std::uint32_t bits) {
    // Every 128-bit lane has `bits` in its first four bytes, and output byte j takes byte j / 8 of
    // them. The select mask has one bit per byte, bit k in byte k of each 64-bit part, so byte j
    // tests bit j of `bits`.
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(int(bits)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i select = _mm256_set1_epi64x(std::int64_t(0x8040201008040201u));
    const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
    return _mm256_and_si256(set, _mm256_set1_epi8(0x20));
}

} // namespace

// The classes of the bytes by a 256-entry permute (two of 128 entries, picked by the top bit).
LETTROVA_AVX512 qsizetype WalkBlocksAvx512(const BlockTables &t, const std::uint8_t *in,
                                           qsizetype size, char *out, bool &upperNext) {
    const __m512i c0 = _mm512_loadu_si512(t.classes);
    const __m512i c1 = _mm512_loadu_si512(t.classes + 64);
    const __m512i c2 = _mm512_loadu_si512(t.classes + 128);
    const __m512i c3 = _mm512_loadu_si512(t.classes + 192);
    const __m512i flip = _mm512_set1_epi8(0x20);
    qsizetype done = 0;
    while (size - done >= kBlockReach) {
        const std::uint8_t *block = in + done;
        __builtin_prefetch(block + 1024); // the file's pages come cold
        const __m512i bytes = _mm512_loadu_si512(block);
        // permutex2var picks by the low 7 bits of each byte from 128 table bytes, and the top bit
        // chooses which half's result to keep. For example, byte C5 has its top bit set and low
        // bits 45, so it takes byte 5 of c3, which is classes[C5].
        const __m512i classes = _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes),
                                                       _mm512_permutex2var_epi8(c0, bytes, c1),
                                                       _mm512_permutex2var_epi8(c2, bytes, c3));
        BlockMasks m{Bits64(classes, kLead),         Bits64(classes, kTrail),
                     Bits64(classes, kChangingLead), Bits64(classes, kChangingTrail),
                     Bits64(classes, kFlipUpper),    Bits64(classes, kFlipLower),
                     Bits64(classes, kOther),        Bits64(classes, kSeparator)};
        TakeByteAfter(t, block, m);
        const BlockPlan plan = PlanBlock(m, t.walk, upperNext);
        // All 64 bytes go out with only their flips applied; pairs and other bytes are copied
        // unchanged, and FinishBlock overwrites them.
        _mm512_storeu_si512(out + done,
                            _mm512_xor_si512(bytes, _mm512_maskz_mov_epi8(plan.flip, flip)));
        if (!FinishBlockAt(t, block, out, done, plan, upperNext)) {
            break;
        }
    }
    return done;
}

namespace {

// The class of each byte: its entry in the rows of the class table.
LETTROVA_AVX2 __m256i Classify(const Avx2TableRows &rows, __m256i bytes) {
    const __m256i lowMask = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(bytes, lowMask);
    // AVX2 has no byte shift. The 16-bit shift pulls in bits of the neighbouring byte, and the
    // mask drops them, leaving each byte's high nibble.
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowMask);
    return rows.applyOver(low, high, _mm256_setzero_si256());
}

} // namespace

// The classes by a shuffle per row of the class table, their bits taken out 32 bytes at a time.
LETTROVA_AVX2 qsizetype WalkBlocksAvx2(const BlockTables &t, const std::uint8_t *in, qsizetype size,
                                       char *out, bool &upperNext) {
    const Avx2TableRows rows(t.classes, Avx2TableRows::Default::Zero);
    qsizetype done = 0;
    while (size - done >= kBlockReach) {
        const std::uint8_t *block = in + done;
        __builtin_prefetch(block + 1024); // the file's pages come cold
        const __m256i bytesLow = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
        const __m256i bytesHigh = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32));
        const __m256i low = Classify(rows, bytesLow);
        const __m256i high = Classify(rows, bytesHigh);
        // Shift 7 brings out class bit 0 (kLead), and so on down to shift 0 for bit 7
        // (kSeparator), in the fields' order.
        BlockMasks m{Bits64(low, high, 7), Bits64(low, high, 6), Bits64(low, high, 5),
                     Bits64(low, high, 4), Bits64(low, high, 3), Bits64(low, high, 2),
                     Bits64(low, high, 1), Bits64(low, high, 0)};
        TakeByteAfter(t, block, m);
        const BlockPlan plan = PlanBlock(m, t.walk, upperNext);
        // The low 32 bits of the plan's flip cover the first half, and the high 32 bits the
        // second.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + done),
                            _mm256_xor_si256(bytesLow, FlipBytes(std::uint32_t(plan.flip))));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + done + 32),
                            _mm256_xor_si256(bytesHigh, FlipBytes(std::uint32_t(plan.flip >> 32))));
        if (!FinishBlockAt(t, block, out, done, plan, upperNext)) {
            break;
        }
    }
    return done;
}

} // namespace lettrova::code_page_blocks
#endif
