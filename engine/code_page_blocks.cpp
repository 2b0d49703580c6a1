#include "engine/code_page_blocks.h"

#include "engine/case_mapping.h"
#include "engine/kernels/kernel_table.h"

#include <QtEndian>

#include <array>

namespace lettrova::code_page_blocks {
namespace {

// Each bit of a byte spread to the 20 bit of its own byte: the flips of 8 bytes at once.
constexpr std::array<std::uint64_t, 256> kFlipBytes = [] {
    std::array<std::uint64_t, 256> flips{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned i = 0; i < 8; ++i) {
            if (bits >> i & 1) {
                flips[bits] |= std::uint64_t(0x20) << (8 * i);
            }
        }
    }
    return flips;
}();

// Bit `bit` of each of 8 bytes as 8 bits: the eight 0/1 bytes multiplied into the top byte.
inline std::uint64_t BitOfEachByte(std::uint64_t bytes, unsigned bit) {
    return ((bytes >> bit) & 0x0101010101010101u) * 0x0102040810204080u >> 56;
}

} // namespace

BlockTables MakeBlockTables(const CodePage &page, CaseMode walk) {
    BlockTables t{};
    t.upper = page.upperBytes();
    t.lower = page.lowerBytes();
    t.pairUpper = page.pairUpperTable();
    t.pairLower = page.pairLowerTable();
    t.walk = walk;
    const bool upperToo = walk != CaseMode::Lower;
    const bool lowerToo = walk != CaseMode::Upper;
    for (int byte = 0; byte < 256; ++byte) {
        std::uint8_t c = 0;
        const bool lead = page.kind(std::uint8_t(byte)) == CodePage::Lead;
        if (lead) {
            c |= kLead;
        }
        if (page.isTrail(std::uint8_t(byte))) {
            c |= kTrail;
        }
        if (page.changingLeads()[byte]) {
            c |= kChangingLead;
        }
        if ((upperToo && page.changingTrailsUpper()[byte]) ||
            (lowerToo && page.changingTrailsLower()[byte])) {
            c |= kChangingTrail;
        }
        // A lead byte alone stays and separates nothing; the tables keep it.
        for (const bool upper : {true, false}) {
            if (!(upper ? upperToo : lowerToo)) {
                continue;
            }
            const std::uint8_t mapped = (upper ? t.upper : t.lower)[byte];
            if (mapped == (byte ^ 0x20)) {
                c |= upper ? kFlipUpper : kFlipLower;
            } else if (mapped != byte) {
                c |= kOther;
                t.others = true;
            }
        }
        if (walk == CaseMode::Proper && !lead && IsWordSeparator(char32_t(byte))) {
            c |= kSeparator;
        }
        t.classes[byte] = c;
    }
    return t;
}

namespace {

// Eight bytes at a time: their classes gathered into a word, each class bit that the walk
// uses taken out of it by a multiply.
template <CaseMode Walk>
qsizetype WalkBlocksScalarAs(const BlockTables &t, const std::uint8_t *in, qsizetype size,
                             char *out, bool &upperNext) {
    constexpr bool kUpperToo = Walk != CaseMode::Lower;
    constexpr bool kLowerToo = Walk != CaseMode::Upper;
    const bool others = t.others;
    qsizetype done = 0;
    while (size - done >= kBlockReach) {
        const std::uint8_t *block = in + done;
        BlockMasks m{};
        for (unsigned word = 0; word < 8; ++word) {
            std::uint64_t classes = 0;
            for (unsigned i = 0; i < 8; ++i) {
                classes |= std::uint64_t(t.classes[block[8 * word + i]]) << (8 * i);
            }
            const unsigned at = 8 * word;
            m.lead |= BitOfEachByte(classes, 0) << at;
            m.trailNext |= BitOfEachByte(classes, 1) << at;
            m.changingLead |= BitOfEachByte(classes, 2) << at;
            m.changingTrailNext |= BitOfEachByte(classes, 3) << at;
            if (kUpperToo) {
                m.flipUpper |= BitOfEachByte(classes, 4) << at;
            }
            if (kLowerToo) {
                m.flipLower |= BitOfEachByte(classes, 5) << at;
            }
            if (others) {
                m.other |= BitOfEachByte(classes, 6) << at;
            }
            if (Walk == CaseMode::Proper) {
                m.separator |= BitOfEachByte(classes, 7) << at;
            }
        }
        const std::uint8_t after = t.classes[block[64]];
        m.trailNext = m.trailNext >> 1 | std::uint64_t((after & kTrail) != 0) << 63;
        m.changingTrailNext =
            m.changingTrailNext >> 1 | std::uint64_t((after & kChangingTrail) != 0) << 63;
        const BlockPlan plan = PlanBlock(m, Walk, upperNext);
        for (unsigned word = 0; word < 8; ++word) {
            // Byte i of the word at bits 8i, as the flips are.
            const quint64 bytes = qFromLittleEndian<quint64>(block + 8 * word) ^
                                  kFlipBytes[plan.flip >> (8 * word) & 0xFF];
            qToLittleEndian<quint64>(bytes, out + done + 8 * word);
        }
        out[done + 64] = static_cast<char>(block[64]);
        const qsizetype converted = FinishBlock(t, block, out + done, plan, upperNext);
        done += converted;
        if (converted < 64) {
            break;
        }
    }
    return done;
}

} // namespace

qsizetype WalkBlocksScalar(const BlockTables &t, const std::uint8_t *in, qsizetype size, char *out,
                           bool &upperNext) {
    switch (t.walk) {
    case CaseMode::Upper:
        return WalkBlocksScalarAs<CaseMode::Upper>(t, in, size, out, upperNext);
    case CaseMode::Proper:
        return WalkBlocksScalarAs<CaseMode::Proper>(t, in, size, out, upperNext);
    default:
        return WalkBlocksScalarAs<CaseMode::Lower>(t, in, size, out, upperNext);
    }
}

BlocksWalk BlocksWalkInUse() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    switch (KernelTierInUse()) {
    case KernelTier::Avx512:
        return WalkBlocksAvx512;
    case KernelTier::Avx2:
        return WalkBlocksAvx2;
    case KernelTier::Scalar:
        break;
    }
#endif
    return WalkBlocksScalar;
}

} // namespace lettrova::code_page_blocks
