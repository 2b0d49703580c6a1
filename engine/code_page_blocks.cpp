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
        for (unsigned bit = 0; bit < 8; ++bit) {
            t.spreadClasses[byte] |= std::uint64_t(c >> bit & 1) << (8 * bit);
        }
    }
    return t;
}

namespace {

// Eight bytes at a time: their spread classes shifted into one word hold a byte of each class,
// of which the walk takes the ones it uses.
template <CaseMode Walk>
qsizetype WalkBlocksScalarAs(const BlockTables &t, const std::uint8_t *in, qsizetype size,
                             char *out, bool &upperNext) {
    constexpr bool kUpperToo = Walk != CaseMode::Lower;
    constexpr bool kLowerToo = Walk != CaseMode::Upper;
    const bool others = t.others;
    const std::uint64_t *spread = t.spreadClasses;
    qsizetype done = 0;
    while (size - done >= kBlockReach) {
        const std::uint8_t *block = in + done;
        __builtin_prefetch(block + 1024); // the file's pages come cold
        BlockMasks m{};
        for (unsigned word = 0; word < 8; ++word) {
            const std::uint8_t *b = block + 8 * word;
            const std::uint64_t classes = spread[b[0]] | spread[b[1]] << 1 | spread[b[2]] << 2 |
                                          spread[b[3]] << 3 | spread[b[4]] << 4 |
                                          spread[b[5]] << 5 | spread[b[6]] << 6 | spread[b[7]] << 7;
            const unsigned at = 8 * word;
            auto take = [&](unsigned bit) { return (classes >> (8 * bit) & 0xFF) << at; };
            m.lead |= take(0);
            m.trailNext |= take(1);
            m.changingLead |= take(2);
            m.changingTrailNext |= take(3);
            if (kUpperToo) {
                m.flipUpper |= take(4);
            }
            if (kLowerToo) {
                m.flipLower |= take(5);
            }
            if (others) {
                m.other |= take(6);
            }
            if (Walk == CaseMode::Proper) {
                m.separator |= take(7);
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
        if (!FinishBlockAt(t, block, out, done, plan, upperNext)) {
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
