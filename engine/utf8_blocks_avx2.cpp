#include "engine/utf8_block_tables.h"

#include "engine/case_walk.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace lettrova::utf8_blocks {
namespace {

constexpr qsizetype kBlock = 32;

#define LETTROVA_AVX2 __attribute__((target("avx2")))

LETTROVA_AVX2 inline __m256i Load(const void *at) {
    return _mm256_loadu_si256(static_cast<const __m256i *>(at));
}

LETTROVA_AVX2 inline __m256i Bytes(std::uint8_t value) {
    return _mm256_set1_epi8(char(value));
}

// All ones where a byte lies from `first` to `last`, taken as unsigned.
LETTROVA_AVX2 inline __m256i InRange(__m256i bytes, std::uint8_t first, std::uint8_t last) {
    const __m256i offset = _mm256_sub_epi8(bytes, Bytes(first));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, Bytes(std::uint8_t(last - first))), offset);
}

LETTROVA_AVX2 inline std::uint32_t Bits(__m256i mask) {
    return std::uint32_t(_mm256_movemask_epi8(mask));
}

// The bits of a 32-bit mask as all-ones bytes.
LETTROVA_AVX2 inline __m256i BitsToBytes(std::uint32_t bits) {
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(int(bits)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i select = _mm256_set1_epi64x(0x8040201008040201);
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
}

// Each byte's value moved one position on; the first position gets 0.
LETTROVA_AVX2 inline __m256i ShiftOn(__m256i bytes) {
    return _mm256_alignr_epi8(bytes, _mm256_permute2x128_si256(bytes, bytes, 0x08), 15);
}

// Looks up 64 entries by the low six bits of each index byte (its top bit clear): the byte
// shuffle takes 16 entries, so bits 4 and 5 choose among four of them.
struct Index {
    __m256i low;  // the index
    __m256i bit4; // bit 4 moved to the top, where the blend reads it
    __m256i bit5;
};

LETTROVA_AVX2 inline Index IndexOf(__m256i bytes) {
    const __m256i low = _mm256_and_si256(bytes, Bytes(0x3F));
    return {low, _mm256_slli_epi16(low, 3), _mm256_slli_epi16(low, 2)};
}

LETTROVA_AVX2 inline __m256i Table16(const std::uint8_t *at) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(at)));
}

LETTROVA_AVX2 inline __m256i LookUp64(const std::uint8_t *table, const Index &index) {
    const __m256i low =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(Table16(table), index.low),
                           _mm256_shuffle_epi8(Table16(table + 16), index.low), index.bit4);
    const __m256i high =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(Table16(table + 32), index.low),
                           _mm256_shuffle_epi8(Table16(table + 48), index.low), index.bit4);
    return _mm256_blendv_epi8(low, high, index.bit5);
}

// As the AVX-512 converter, 32 bytes at a time: ASCII by arithmetic (only A to Z and a to z
// change), two-byte characters by a 64-entry lookup per lead byte seen in recent blocks.
template <CaseMode Walk>
LETTROVA_AVX2 qsizetype ConvertBlocks(const std::uint8_t *data, qsizetype size, char *out,
                                      bool &upperNext) {
    const BlockTables &tables = SharedBlockTables();
    constexpr bool kProper = Walk == CaseMode::Proper;
    constexpr bool kUpper = Walk == CaseMode::Upper;
    constexpr qsizetype kForgetLeads = 4096 - 1;
    if (!kProper && upperNext != kUpper) {
        return 0; // sentence case: its first character goes the slow way
    }
    const __m256i caseBit = Bytes(0x20);
    bool upper = upperNext;
    qsizetype done = 0;
    std::uint32_t recentLeads = 0; // the lead bytes (low five bits) of the last blocks
    while (size - done > kBlock) {
        if ((done & kForgetLeads) < kBlock) {
            recentLeads = 0; // so that a change of script does not keep every old lead
        }
        const std::uint8_t *at = data + done;
        const __m256i bytes = Load(at);
        const __m256i next = Load(at + 1); // the byte after each position
        std::uint32_t separators = 0;
        __m256i upperAt = _mm256_setzero_si256(); // positions whose character takes upper case
        __m256i result;
        const __m256i toLower = _mm256_and_si256(InRange(bytes, 'A', 'Z'), caseBit);
        const __m256i toUpper = _mm256_and_si256(InRange(bytes, 'a', 'z'), caseBit);
        if constexpr (kProper) {
            separators = Bits(
                _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()),
                                                InRange(bytes, 9, 13)),
                                _mm256_cmpeq_epi8(bytes, Bytes(' '))));
            upperAt = BitsToBytes(separators << 1 | std::uint32_t(upper));
            result = _mm256_blendv_epi8(_mm256_add_epi8(bytes, toLower),
                                        _mm256_sub_epi8(bytes, toUpper), upperAt);
        } else if constexpr (kUpper) {
            result = _mm256_sub_epi8(bytes, toUpper);
        } else {
            result = _mm256_add_epi8(bytes, toLower);
        }
        qsizetype length = kBlock;
        const std::uint32_t high = Bits(bytes);
        if (high != 0) {
            const __m256i topBits = Bytes(0xC0);
            const __m256i trailsMask =
                _mm256_cmpeq_epi8(_mm256_and_si256(bytes, topBits), Bytes(0x80));
            const __m256i leadsMask = InRange(bytes, 0xC2, 0xDF);
            const std::uint32_t trails = Bits(trailsMask);
            const std::uint32_t leads = Bits(leadsMask);
            const std::uint32_t nextTrails =
                Bits(_mm256_cmpeq_epi8(_mm256_and_si256(next, topBits), Bytes(0x80)));
            // Only whole two-byte characters: other lengths and invalid bytes go the slow way.
            if ((high & ~(leads | trails)) != 0 || (leads & ~nextTrails) != 0 ||
                trails != leads << 1) {
                break;
            }
            // A character cut by the block's end starts the next block.
            length = kBlock - qsizetype(leads >> 31);
            const Index index = IndexOf(next);
            __m256i found = _mm256_setzero_si256(); // what twoByte holds for each character
            auto lookUpLead = [&](unsigned lead) LETTROVA_AVX2 {
                const __m256i same = _mm256_cmpeq_epi8(bytes, Bytes(std::uint8_t(0xC0 | lead)));
                const std::uint8_t *table = tables.twoByte[lead];
                __m256i entries;
                if constexpr (kProper) {
                    entries = _mm256_blendv_epi8(LookUp64(table, index),
                                                 LookUp64(table + 64, index), upperAt);
                } else {
                    entries = LookUp64(table + (kUpper ? 64 : 0), index);
                }
                found = _mm256_or_si256(found, _mm256_and_si256(same, entries));
                return Bits(same);
            };
            std::uint32_t missing = leads;
            for (std::uint32_t recent = recentLeads; recent != 0; recent &= recent - 1) {
                missing &= ~lookUpLead(unsigned(__builtin_ctz(recent)));
            }
            while (missing != 0) {
                const unsigned lead = at[__builtin_ctz(missing)] & 0x1F;
                recentLeads |= 1u << lead;
                missing &= ~lookUpLead(lead);
            }
            const __m256i leadChange = // plus one
                _mm256_and_si256(_mm256_srli_epi16(found, 6), Bytes(3));
            if ((Bits(_mm256_cmpeq_epi8(leadChange, Bytes(3))) & leads) != 0) {
                break; // a mapping with another length, or far away
            }
            const __m256i leadsOut = _mm256_sub_epi8(_mm256_add_epi8(bytes, leadChange), Bytes(1));
            const __m256i trailsOut =
                _mm256_or_si256(_mm256_and_si256(found, Bytes(0x3F)), Bytes(0x80));
            result = _mm256_blendv_epi8(result, leadsOut, leadsMask);
            result = _mm256_blendv_epi8(result, ShiftOn(trailsOut), trailsMask);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + done), result);
        if constexpr (kProper) {
            upper = (separators >> (length - 1)) & 1;
        }
        done += length;
    }
    upperNext = upper;
    return done;
}

} // namespace

qsizetype ConvertAvx2(CaseMode walk, const std::uint8_t *data, qsizetype size, char *out,
                      bool &upperNext) {
    return WithMode(walk, [&](auto mode) {
        return ConvertBlocks<WalkOf<decltype(mode)::value>::kMode>(data, size, out, upperNext);
    });
}

} // namespace lettrova::utf8_blocks

#endif
