#include "engine/utf8_block_tables.h"

#include "engine/case_walk.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace lettrova::utf8_blocks {
namespace {

constexpr qsizetype kBlock = 64;

#define LETTROVA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

LETTROVA_AVX512 inline __m512i Load(const std::uint8_t *at) {
    return _mm512_loadu_si512(at);
}

LETTROVA_AVX512 inline __mmask64 InRange(__m512i bytes, std::uint8_t first, std::uint8_t last) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(char(first))),
                                  _mm512_set1_epi8(char(last - first)));
}

// Every position i takes the character that starts at i, if any, with the byte after it: one
// permute per lead byte that occurs in the block finds the converted characters, and their
// second bytes then move one position on. Proper case takes upper case after the
// word separators (NUL, 9 to 13, space), which are all ASCII, so a position's case follows
// from the byte before it alone.
template <CaseMode Walk>
LETTROVA_AVX512 qsizetype ConvertBlocks(const std::uint8_t *data, qsizetype size, char *out,
                                        bool &upperNext) {
    const BlockTables &tables = SharedBlockTables();
    constexpr bool kProper = Walk == CaseMode::Proper;
    constexpr unsigned kHalf = Walk == CaseMode::Upper ? 1 : 0; // upper and lower case
    const __m512i zero = _mm512_setzero_si512();
    const __m512i topBits = _mm512_set1_epi8(char(0xC0));
    const __m512i trailBits = _mm512_set1_epi8(char(0x80));
    alignas(64) static constexpr std::uint8_t kPrevious[64] = {
        0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
        21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
        43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
    const __m512i previous = Load(kPrevious);
    alignas(32) static constexpr std::uint8_t kLeadBytes[32] = {
        0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA,
        0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5,
        0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF};
    constexpr qsizetype kForgetLeads = 4096 - 1;
    const __m512i asciiLower[2] = {Load(tables.ascii[0]), Load(tables.ascii[0] + 64)};
    const __m512i asciiUpper[2] = {Load(tables.ascii[1]), Load(tables.ascii[1] + 64)};
    if (!kProper && upperNext != bool(kHalf)) {
        return 0; // sentence case: its first character goes the slow way
    }
    bool upper = upperNext;
    qsizetype done = 0;
    std::uint32_t recentLeads = 0; // the lead bytes (low five bits) of the last blocks
    while (size - done > kBlock) {
        if ((done & kForgetLeads) < kBlock) {
            recentLeads = 0; // so that a change of script does not keep every old lead
        }
        const std::uint8_t *at = data + done;
        const __m512i bytes = Load(at);
        const __m512i next = Load(at + 1); // the byte after each position
        __mmask64 separators = 0;
        __mmask64 upperAt = 0; // positions whose character takes upper case
        __m512i result;
        if constexpr (kProper) {
            separators = _mm512_cmpeq_epi8_mask(bytes, zero) | InRange(bytes, 9, 13) |
                         _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' '));
            upperAt = separators << 1 | __mmask64(upper);
            result = _mm512_mask_blend_epi8(
                upperAt, _mm512_permutex2var_epi8(asciiLower[0], bytes, asciiLower[1]),
                _mm512_permutex2var_epi8(asciiUpper[0], bytes, asciiUpper[1]));
        } else {
            const __m512i *ascii = kHalf ? asciiUpper : asciiLower;
            result = _mm512_permutex2var_epi8(ascii[0], bytes, ascii[1]);
        }
        qsizetype length = kBlock;
        if (_mm512_movepi8_mask(bytes) != 0) {
            const __mmask64 trails =
                _mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, topBits), trailBits);
            const __mmask64 nextTrails =
                _mm512_cmpeq_epi8_mask(_mm512_and_si512(next, topBits), trailBits);
            const __mmask64 leads = InRange(bytes, 0xC2, 0xDF);
            // Only whole two-byte characters: other lengths and invalid bytes go the slow way.
            if ((_mm512_movepi8_mask(bytes) & ~(leads | trails)) != 0 ||
                (leads & ~nextTrails) != 0 || trails != leads << 1) {
                break;
            }
            // A character cut by the block's end starts the next block.
            length = kBlock - qsizetype(leads >> 63);
            __m512i found = zero; // what twoByte holds for each lead byte's character
            // The merges are ORs, so that the lookups for different lead bytes do not wait
            // for each other.
            auto lookUpLead = [&](unsigned lead) LETTROVA_AVX512 {
                const __mmask64 same =
                    _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(char(kLeadBytes[lead])));
                const std::uint8_t *table = tables.twoByte[lead];
                if constexpr (kProper) {
                    found = _mm512_ternarylogic_epi64(
                        found, _mm512_maskz_permutexvar_epi8(same & ~upperAt, next, Load(table)),
                        _mm512_maskz_permutexvar_epi8(same & upperAt, next, Load(table + 64)),
                        0xFE);
                } else {
                    found = _mm512_or_si512(
                        found, _mm512_maskz_permutexvar_epi8(same, next, Load(table + 64 * kHalf)));
                }
                return same;
            };
            // The lead bytes of the last blocks, a steady number of rounds that the processor
            // predicts, and then any that this block adds.
            __mmask64 missing = leads;
            for (std::uint32_t recent = recentLeads; recent != 0; recent &= recent - 1) {
                missing &= ~lookUpLead(unsigned(__builtin_ctz(recent)));
            }
            while (missing != 0) {
                const unsigned lead = at[__builtin_ctzll(missing)] & 0x1F;
                recentLeads |= 1u << lead;
                missing &= ~lookUpLead(lead);
            }
            const __m512i leadChange = // plus one
                _mm512_and_si512(_mm512_srli_epi16(found, 6), _mm512_set1_epi8(3));
            if (_mm512_mask_cmpeq_epi8_mask(leads, leadChange, _mm512_set1_epi8(3)) != 0) {
                break; // a mapping with another length, or far away
            }
            const __m512i leadsOut =
                _mm512_sub_epi8(_mm512_add_epi8(bytes, leadChange), _mm512_set1_epi8(1));
            const __m512i trailsOut =
                _mm512_or_si512(_mm512_and_si512(found, _mm512_set1_epi8(0x3F)), trailBits);
            result = _mm512_mask_mov_epi8(result, leads, leadsOut);
            result = _mm512_mask_permutexvar_epi8(result, trails, previous, trailsOut);
        }
        _mm512_storeu_si512(out + done, result);
        if constexpr (kProper) {
            upper = (separators >> (length - 1)) & 1;
        }
        done += length;
    }
    upperNext = upper;
    return done;
}

} // namespace

qsizetype ConvertAvx512(CaseMode walk, const std::uint8_t *data, qsizetype size, char *out,
                        bool &upperNext) {
    return WithMode(walk, [&](auto mode) {
        return ConvertBlocks<WalkOf<decltype(mode)::value>::kMode>(data, size, out, upperNext);
    });
}

} // namespace lettrova::utf8_blocks

#endif
