#pragma once

// The conversion kernels, each written once over the vector operations `V` of an instruction
// set (ops_avx512.h, ops_avx2.h) and compiled once per set. Each kernels_*.cpp includes this
// between target pragmas, so everything here has internal linkage: the copies for different
// instruction sets must never be merged.
#include "engine/case_modes.h"
#include "engine/kernels/block_tables.h"

#include <cstdint>

namespace lettrova::kernels {
namespace {

// Lead bytes of two-byte characters seen in recent blocks are looked up in every block (a
// steady number of rounds that the processor predicts); they are forgotten every 4 KiB, so
// that a change of script does not keep every old one.
constexpr long kForgetLeads = 4096 - 1;

// How far ahead of the block the UTF-8 kernel asks for the input's bytes.
constexpr long kPrefetchAhead = 1024;

// Proper case starts a word after NUL, 9 to 13 or space: all ASCII, so a position's case
// follows from the byte before it alone. Each but NUL is the only separator with its low four
// bits, so one lookup by them finds it.
template <class V> typename V::Mask Separators(const BlockTables &tables, typename V::Vec bytes) {
    return V::MaskOr(V::Eq(V::LookUpAscii16(tables.separatorOfLow, bytes), bytes),
                     V::Eq(bytes, V::Zero()));
}

// ASCII letters in the case the walk gives them (upper case at `upperAt` in proper case);
// every other byte stays. ASCII letters map only to each other.
template <class V, CaseMode Walk>
typename V::Vec AsciiCase(typename V::Vec bytes, typename V::Mask upperAt) {
    if constexpr (Walk == CaseMode::Proper) {
        // With the case bit set, the letters are exactly the bytes from 'a' to 'z': set it on
        // every letter, then clear it where upper case goes.
        const auto letters = V::InRange(V::Or(bytes, V::Set(0x20)), 'a', 'z');
        const typename V::Vec caseBit = V::ZeroUnless(letters, V::Set(0x20));
        return V::Xor(V::Or(bytes, caseBit), V::ZeroUnless(upperAt, caseBit));
    } else {
        (void)upperAt;
        const auto flip =
            Walk == CaseMode::Upper ? V::InRange(bytes, 'a', 'z') : V::InRange(bytes, 'A', 'Z');
        return V::Xor(bytes, V::ZeroUnless(flip, V::Set(0x20)));
    }
}

// Where each position takes upper case in proper case: after a separator, and at the first
// position when `upper`.
template <class V> typename V::Mask UpperAt(typename V::Bits separators, bool upper) {
    return V::FromBits(typename V::Bits(separators << 1) | typename V::Bits(upper));
}

// ASCII, a block at a time, as AsciiKernel says.
template <class V, CaseMode Walk>
qsizetype ConvertAscii(const std::uint8_t *data, qsizetype size, std::uint8_t *out,
                       bool &upperNext) {
    constexpr bool kProper = Walk == CaseMode::Proper;
    constexpr long kWidth = V::kWidth;
    if (!kProper && upperNext != (Walk == CaseMode::Upper)) {
        return 0; // sentence case: its first character goes the slow way
    }
    const BlockTables &tables = SharedBlockTables();
    bool upper = upperNext;
    qsizetype done = 0;
    for (; size - done >= kWidth; done += kWidth) {
        __builtin_prefetch(data + done + kPrefetchAhead); // as in ConvertUtf8
        const auto bytes = V::Load(data + done);
        if (V::ToBits(V::HighBit(bytes)) != 0) {
            break;
        }
        if constexpr (kProper) {
            const auto separators = V::ToBits(Separators<V>(tables, bytes));
            V::Store(out + done, AsciiCase<V, Walk>(bytes, UpperAt<V>(separators, upper)));
            upper = (separators >> (kWidth - 1)) & 1;
        } else {
            V::Store(out + done, AsciiCase<V, Walk>(bytes, V::FromBits(0)));
        }
    }
    upperNext = upper;
    return done;
}

// What twoByte holds for the characters of one lead byte in the block (zero elsewhere), and
// where that lead byte is.
template <class V, CaseMode Walk>
typename V::Vec LookUpLead(const BlockTables &tables, unsigned lead, typename V::Vec bytes,
                           const typename V::Index &index, const typename V::CaseIndex &caseIndex,
                           typename V::Mask &same) {
    same = V::Eq(bytes, V::Broadcast4(&tables.leadByte4[lead]));
    const std::uint8_t *table = tables.twoByte[lead];
    typename V::Vec entries;
    if constexpr (Walk == CaseMode::Proper && V::kProperByToggle) {
        (void)caseIndex;
        entries = V::LookUp64(tables.twoByteToggle[lead], index);
    } else if constexpr (Walk == CaseMode::Proper) {
        (void)index;
        entries = V::LookUpCase(table, caseIndex);
    } else {
        (void)caseIndex;
        entries = V::LookUp64(table + (Walk == CaseMode::Upper ? 64 : 0), index);
    }
    return V::ZeroUnless(same, entries);
}

// UTF-8 a block at a time, as Utf8BlocksKernel says. Every position i looks at the character
// that starts there, if any, with the byte after it: ASCII letters flip their case bit,
// two-byte characters are looked up by lead byte (one 64-entry lookup per lead byte seen in
// recent blocks) and second byte, and their converted second bytes then move one position on;
// three-byte characters pass unchanged where the 64 code points their first two bytes name
// have no case. Blocks follow each other whole, so that where the next one starts never waits
// for this one: a character that a block's end cuts is converted there, and its last bytes
// (the converted second byte of a two-byte one) come into the next block's first positions.
// Where the walk stops after such a block, it steps back to the cut character's start.
template <class V, CaseMode Walk>
qsizetype ConvertUtf8(const std::uint8_t *data, qsizetype size, char *out, bool &upperNext) {
    using Vec = typename V::Vec;
    using Mask = typename V::Mask;
    using Bits = typename V::Bits;
    constexpr bool kProper = Walk == CaseMode::Proper;
    constexpr long kWidth = V::kWidth;
    constexpr int kLast = int(kWidth) - 1;
    const BlockTables &tables = SharedBlockTables();
    if (!kProper && upperNext != (Walk == CaseMode::Upper)) {
        return 0; // sentence case: its first character goes the slow way
    }
    // The last block's word separators: its last one says whether the next position takes
    // upper case (at the start, whether the first character does).
    Mask lastSeparators = V::LastOnly(upperNext);
    Bits lastLeads = 0;            // the last block's leads of two-byte characters
    Bits lastThrees = 0;           // and of three-byte ones
    Vec lastTrailsFix = V::Zero(); // and the bits to flip in the bytes after its leads
    qsizetype done = 0;
    std::uint32_t recentLeads = 0; // the lead bytes (low five bits) of the last blocks
    while (size - done > kWidth) {
        if ((done & kForgetLeads) == 0) {
            recentLeads = 0;
        }
        const std::uint8_t *at = data + done;
        // The file's pages come cold (or from another core, where a thread read them): asking
        // for their bytes well ahead hides most of the wait for them.
        __builtin_prefetch(at + kPrefetchAhead);
        const Vec bytes = V::Load(at);
        Mask separators = V::NoMask();
        Mask upperAt = V::NoMask(); // positions whose character takes upper case
        if constexpr (kProper) {
            separators = Separators<V>(tables, bytes);
            upperAt = V::ShiftMaskOnFrom(lastSeparators, separators);
        }
        Vec result = AsciiCase<V, Walk>(bytes, upperAt);
        // The continuation bytes of a character that the last block's end cut.
        const Bits cutTrails =
            Bits(lastLeads >> kLast | lastThrees >> kLast | lastThrees >> (kLast - 1));
        const Bits high = V::ToBits(V::HighBit(bytes));
        Bits leads = 0;
        Bits threes = 0;
        Mask leadsMask = V::NoMask();
        Vec trailsFix = V::Zero(); // at each lead byte, the bits to flip in the byte after it
        if ((high | cutTrails) != 0) {
            const Vec next = V::Load(at + 1); // the byte after each position
            const Bits trails = V::ToBits(V::Eq(V::And(bytes, V::Set(0xC0)), V::Set(0x80)));
            leadsMask = V::InRange(bytes, 0xC2, 0xDF);
            leads = V::ToBits(leadsMask);
            threes = V::ToBits(V::InRange(bytes, 0xE0, 0xEF));
            // Only whole characters of two and three bytes: longer ones and invalid bytes go
            // the slow way.
            if ((high & ~(leads | threes | trails)) != 0 ||
                trails != Bits(leads << 1 | threes << 1 | threes << 2 | cutTrails)) {
                break;
            }
            const typename V::Index index = V::IndexOf(next);
            if (threes != 0) {
                // The bit of the lead byte's pattern among those calling the range caseless.
                // Bytes other than leads of three give scrap, never looked at.
                const Vec caseless = V::And(V::LookUp64(tables.caselessRows, index),
                                            V::LookUp16(tables.rowOfLead, bytes));
                if ((threes & V::ToBits(V::Eq(caseless, V::Zero()))) != 0) {
                    break; // a character with case, an overlong form or a surrogate
                }
            }
            if (leads != 0) {
                typename V::CaseIndex caseIndex{};
                if constexpr (kProper && !V::kProperByToggle) {
                    caseIndex = V::CaseIndexOf(index, upperAt);
                }
                Vec found = V::Zero(); // what twoByte holds for each lead byte's character
                Mask seen = V::NoMask();
                Mask same;
                for (std::uint32_t recent = recentLeads; recent != 0; recent &= recent - 1) {
                    found =
                        V::Or(found, LookUpLead<V, Walk>(tables, unsigned(__builtin_ctz(recent)),
                                                         bytes, index, caseIndex, same));
                    seen = V::MaskOr(seen, same);
                }
                Bits missing = leads & ~V::ToBits(seen);
                while (missing != 0) {
                    const unsigned lead = at[__builtin_ctzll(missing)] & 0x1F;
                    recentLeads |= 1u << lead;
                    found = V::Or(found,
                                  LookUpLead<V, Walk>(tables, lead, bytes, index, caseIndex, same));
                    missing &= ~V::ToBits(same);
                }
                if constexpr (kProper && V::kProperByToggle) {
                    // Each character changes where the case it has is not the one it takes.
                    const Mask isUpper = V::HighBit(found);
                    const Mask changes = V::MaskAnd(leadsMask, V::MaskXor(isUpper, upperAt));
                    const Mask decoder =
                        V::MaskOr(V::Eq(found, V::Set(kToggleNeedsDecoder)),
                                  V::MaskAnd(changes, V::Eq(V::And(found, V::Set(0x7F)),
                                                            V::Set(kToggleUpperNeedsDecoder))));
                    if ((V::ToBits(decoder) & leads) != 0) {
                        break; // a mapping with another length, or far away
                    }
                    const Mask leadMoves =
                        V::MaskAnd(changes, V::Eq(V::And(found, V::Set(0x40)), V::Set(0x40)));
                    // +1 from upper to lower case, -1 the other way.
                    result =
                        V::Add(result,
                               V::ZeroUnless(leadMoves,
                                             V::Sub(V::ZeroUnless(isUpper, V::Set(2)), V::Set(1))));
                    trailsFix = V::ZeroUnless(changes, V::And(found, V::Set(0x3F)));
                } else {
                    const Vec leadChange = V::TopTwoBits(found); // plus one
                    if ((V::ToBits(V::Eq(leadChange, V::Set(3))) & leads) != 0) {
                        break; // a mapping with another length, or far away
                    }
                    // Lead bytes and their second bytes change by adding and by flipping bits:
                    // no selecting between vectors, and the second bytes' mask never moves.
                    result =
                        V::Add(result, V::ZeroUnless(leadsMask, V::Sub(leadChange, V::Set(1))));
                    trailsFix = V::ZeroUnless(leadsMask, V::And(V::Xor(found, next), V::Set(0x3F)));
                }
            }
        }
        if ((leads | lastLeads >> kLast) != 0) {
            result = V::Xor(result, V::ShiftOnFrom(lastTrailsFix, trailsFix));
        }
        V::Store(out + done, result);
        lastSeparators = separators;
        lastLeads = leads;
        lastThrees = threes;
        lastTrailsFix = trailsFix;
        done += kWidth;
    }
    // Back to the start of a character that the last block's end cut, and its case.
    const int cut = (lastLeads | lastThrees) >> kLast ? 1 : (lastThrees >> (kLast - 1)) & 1 ? 2 : 0;
    if (done > 0) {
        const Bits separators = V::ToBits(lastSeparators);
        upperNext = kProper ? (separators >> (kLast - cut)) & 1 : upperNext;
    }
    return done - cut;
}

} // namespace
} // namespace lettrova::kernels
