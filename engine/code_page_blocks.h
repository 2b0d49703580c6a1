#pragma once

// Text of a code page with lead bytes, 64 bytes at a time. Most of such text cannot change:
// kanji and the like, kana, digits. A block is classified byte by byte through one table (in
// vector registers where the processor has them), which characters start where is worked out
// from the lead and trail bits of the whole block at once, and the block is copied with only
// its ASCII letters flipped; the few pairs whose lead and trail may change are looked up
// alone. A block stops before any pair whose result has another length: the walk a character
// at a time takes it.

#include "engine/case_modes.h"
#include "engine/code_page.h"

#include <QtGlobal>

#include <bit>
#include <cstddef>
#include <cstdint>

namespace lettrova::code_page_blocks {

// What a byte value may be in a block, a bit each, for one walk (upper, lower or proper case).
enum ByteClass : std::uint8_t {
    kLead = 1,          // a lead byte
    kTrail = 2,         // may follow a lead byte as its trail
    kChangingLead = 4,  // leads some pair that the walk may change
    kChangingTrail = 8, // trails some pair that the walk may change
    kFlipUpper = 16,    // alone, upper case flips its 20 bit (ASCII letters)
    kFlipLower = 32,    // alone, lower case flips its 20 bit
    kOther = 64,        // alone, changes otherwise: looked up in the byte tables
    kSeparator = 128,   // separates words, for proper case
};

struct BlockTables {
    std::uint8_t classes[256];
    // The class bits of each byte value spread to the low bits of eight bytes (bit k of the
    // class at bit 8k): eight of them, shifted by their positions, give a byte of each class.
    std::uint64_t spreadClasses[256];
    const std::uint8_t *upper;
    const std::uint8_t *lower;
    const std::uint32_t *pairUpper;
    const std::uint32_t *pairLower;
    CaseMode walk; // Upper, Lower or Proper
    bool others;   // whether any byte is kOther
};

BlockTables MakeBlockTables(const CodePage &page, CaseMode walk);

// A block needs the byte after it: the trail of a pair that its last byte may lead.
inline constexpr qsizetype kBlockReach = 65;

// Converts whole blocks from the start of `size` bytes into `out`, which must start a
// character; `upperNext` says whether the first character takes upper case, and afterwards
// whether the next one does (for upper and lower case it must already be what the walk gives
// every character). Stops with fewer than kBlockReach bytes left or before a pair whose result
// has another length. Results keep their length, so the bytes converted are the bytes written;
// `out` may receive scrap after them, never past `size` bytes. Returns how many it converted.
using BlocksWalk = qsizetype (*)(const BlockTables &tables, const std::uint8_t *in, qsizetype size,
                                 char *out, bool &upperNext);

qsizetype WalkBlocksScalar(const BlockTables &tables, const std::uint8_t *in, qsizetype size,
                           char *out, bool &upperNext);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
qsizetype WalkBlocksAvx2(const BlockTables &tables, const std::uint8_t *in, qsizetype size,
                         char *out, bool &upperNext);
qsizetype WalkBlocksAvx512(const BlockTables &tables, const std::uint8_t *in, qsizetype size,
                           char *out, bool &upperNext);
#endif

// The walk for the kernel tier in use.
BlocksWalk BlocksWalkInUse();

// The classes of a block's 64 bytes as bit masks, bit i for byte i; `trailNext` and
// `changingTrailNext` are those of the byte after each (bit 63: the byte after the block).
struct BlockMasks {
    std::uint64_t lead;
    std::uint64_t trailNext;
    std::uint64_t changingLead;
    std::uint64_t changingTrailNext;
    std::uint64_t flipUpper;
    std::uint64_t flipLower;
    std::uint64_t other;
    std::uint64_t separator;
};

// What a block does, worked out from its masks.
struct BlockPlan {
    std::uint64_t flip;       // bytes alone whose 20 bit flips
    std::uint64_t other;      // bytes alone looked up in the tables
    std::uint64_t candidates; // starts of pairs that may change
    std::uint64_t upperAt;    // characters that take upper case
    bool upperAfter;          // whether the character after the block does
    qsizetype whole;          // bytes of the block's characters: 64, or 65 when a pair ends it
};

inline BlockPlan PlanBlock(const BlockMasks &m, CaseMode walk, bool upperNext) {
    constexpr std::uint64_t kEven = 0x5555555555555555u;
    // A lead byte before a byte that may trail starts a pair if a character starts there. In
    // a run of such bytes the first starts a character (the byte before it does not start a
    // pair, or it is the block's first), so pairs start at every other byte from the run's
    // first. Adding a run's first bit clears the run: that finds the runs that start at an
    // even position.
    const std::uint64_t maybePair = m.lead & m.trailNext;
    const std::uint64_t runStarts = maybePair & ~(maybePair << 1);
    const std::uint64_t evenRuns = maybePair & ~(maybePair + (runStarts & kEven));
    const std::uint64_t pairs = (evenRuns & kEven) | (maybePair & ~evenRuns & ~kEven);
    const std::uint64_t singles = ~pairs & ~(pairs << 1);
    BlockPlan plan;
    if (walk == CaseMode::Proper) {
        // No character of two bytes separates words.
        const std::uint64_t separators = singles & m.separator;
        plan.upperAt = separators << 1 | std::uint64_t(upperNext);
        plan.upperAfter = (separators >> 63) != 0;
    } else {
        plan.upperAt = walk == CaseMode::Upper ? ~std::uint64_t(0) : 0;
        plan.upperAfter = walk == CaseMode::Upper;
    }
    plan.flip = singles & ((m.flipUpper & plan.upperAt) | (m.flipLower & ~plan.upperAt));
    plan.other = singles & m.other;
    plan.candidates = pairs & m.changingLead & m.changingTrailNext;
    plan.whole = 64 + qsizetype(pairs >> 63);
    return plan;
}

// After the block's bytes are in `out` with their flips: copies the byte after the block,
// looks up the other bytes and the candidate pairs. Returns the bytes converted: the whole
// block, or the bytes before a pair whose result has another length.
inline qsizetype FinishBlock(const BlockTables &t, const std::uint8_t *in, char *out,
                             const BlockPlan &plan, bool &upperNext) {
    out[64] = static_cast<char>(in[64]);
    qsizetype done = plan.whole;
    // Locals: the writes through `out` could alias the tables' members.
    const std::uint32_t *const pairUpper = t.pairUpper;
    const std::uint32_t *const pairLower = t.pairLower;
    const bool proper = t.walk == CaseMode::Proper;
    const std::uint32_t *const pairs = t.walk == CaseMode::Upper ? pairUpper : pairLower;
    for (std::uint64_t candidates = plan.candidates; candidates != 0;
         candidates &= candidates - 1) {
        // Kept or changed alike, without a branch on which (both are common).
        const auto i = static_cast<std::size_t>(std::countr_zero(candidates));
        const std::uint32_t pair = std::uint32_t(in[i]) << 8 | in[i + 1];
        const std::uint32_t entry =
            (proper ? (plan.upperAt >> i & 1 ? pairUpper : pairLower) : pairs)[pair];
        const std::uint32_t result =
            entry == CodePage::kPairKeep ? pair | 2u << CodePage::kPairLengthShift : entry;
        if ((result >> CodePage::kPairLengthShift) != 2) { // one byte, or longer than two
            done = qsizetype(i);
            break;
        }
        out[i] = static_cast<char>(result >> 8);
        out[i + 1] = static_cast<char>(result);
    }
    const std::uint64_t before = done >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << done) - 1;
    const std::uint8_t *const upper = t.upper;
    const std::uint8_t *const lower = t.lower;
    for (std::uint64_t other = plan.other & before; other != 0; other &= other - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(other));
        out[i] = static_cast<char>((plan.upperAt >> i & 1 ? upper : lower)[in[i]]);
    }
    upperNext = done < 64 ? (plan.upperAt >> done & 1) != 0 : plan.upperAfter;
    return done;
}

// FinishBlock for the block at `out + done`; moves `done` on, and says whether the walk goes on
// (the whole block was converted).
inline bool FinishBlockAt(const BlockTables &t, const std::uint8_t *block, char *out,
                          qsizetype &done, const BlockPlan &plan, bool &upperNext) {
    const qsizetype converted = FinishBlock(t, block, out + done, plan, upperNext);
    done += converted;
    return converted >= 64;
}

} // namespace lettrova::code_page_blocks
