#include "engine/utf8_lanes.h"

#include "engine/case_walk.h"
#include "engine/char_table.h"
#include "engine/kernels/ascii_words.h"

#include <QtEndian>

#include <bit>
#include <cstring>
#include <utility>

namespace lettrova {
namespace {

// The character table's entries for a mode: proper case has halves of its own.
template <CaseMode Mode> const std::uint32_t *EntriesOf() {
    return CaseCharTable().entries + (CaseWalk<Mode>::kUniform ? 0 : kCharProper);
}

// The character table's entry for the character at `at`, read as two bytes whatever its
// length; `entries` are the mode's, `half` is kCharUpper or 0.
inline std::uint32_t CharEntry(const std::uint32_t *entries, std::uint32_t half,
                               const std::uint8_t *at) {
    return entries[half | qFromLittleEndian<quint16>(at)];
}

// Writes a converted character as two bytes, whatever its length: the second byte of an ASCII
// character is scrap that the next character overwrites.
inline void PutCharEntry(char *at, std::uint32_t entry) {
    const auto bytes = static_cast<quint16>(entry);
    qToLittleEndian(bytes, at);
}

// Writes the third byte of a three-byte character without case as it is, and scrap (a byte
// that the next characters overwrite) after a shorter character, without a branch; returns
// true when the character is a three-byte one that `room` (the bytes from `at` on) cuts or
// whose third byte is no continuation byte. Reads only bytes of the character.
inline bool PutThirdByte(const std::uint8_t *at, qsizetype room, char *out, std::uint32_t entry) {
    const bool three = (entry & kCharThreeBytes) != 0;
    const std::uint8_t third = at[three ? 2 : 0];
    out[2] = static_cast<char>(third);
    return three & ((room < 3) | ((third & 0xC0) != 0x80));
}

#if defined(__GNUC__)
#define LETTROVA_ALWAYS_INLINE __attribute__((always_inline))
#else
#define LETTROVA_ALWAYS_INLINE
#endif

// Converts the ASCII bytes at the start of the eight at `data` as one 64-bit word and returns
// how many they are (seven at most: the eighth byte is left to the table);
// from the first other byte on, `out` gets scrap, which the next character's step overwrites.
// `half` is the character table's half for the first byte, and afterwards for the byte after
// the ASCII ones.
template <CaseMode Mode>
inline LETTROVA_ALWAYS_INLINE qsizetype ConvertAsciiWord(const std::uint8_t *data, char *out,
                                                         std::uint32_t &half) {
    using kernels::kHighBits;
    std::uint64_t word;
    std::memcpy(&word, data, sizeof word);
    word = qFromLittleEndian(word);
    // The last byte counts as the first other one: the count never needs the case of no other
    // byte, and in proper case the case of the byte after the ASCII ones is always a bit of
    // upperAt (the first byte's from `half`).
    const std::uint64_t others = (word & kHighBits) | 1ULL << 63;
    const qsizetype ascii = static_cast<unsigned>(std::countr_zero(others)) >> 3;
    std::uint64_t upperAt = 0;
    if constexpr (!CaseWalk<Mode>::kUniform) {
        upperAt = kernels::SeparatorBits(word) << 8 | half >> 9; // kCharUpper >> 9 is 0x80
        half = std::uint32_t((upperAt & others & (0 - others)) != 0) << kCharSeparatorShift;
    }
    qToLittleEndian(kernels::AsciiWordCase<Mode>(word, upperAt), out);
    return ascii;
}

// GCC would pack the lanes' positions into vector registers, which lengthens the chain from
// one character to the next by the moves in and out.
#if defined(__GNUC__) && !defined(__clang__)
#define LETTROVA_SCALAR_LANES __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define LETTROVA_SCALAR_LANES
#endif

// Converts ASCII, two-byte characters and three-byte ones without case in stretches (lanes)
// side by side: each step depends on the one before it, so one stretch alone would leave the
// processor waiting. A step converts the ASCII bytes at the start of the next eight as one
// 64-bit word (with kAsciiWords), then the character after them by the character table, from
// one load of its first four bytes. Characters keep their length, so every stretch writes
// where its input lies, and a lane may go on into the next stretch, converting it just as
// that stretch's lane does. `data` must start a character and hold more than kLanesBlock
// readable bytes, and `out` as many writable ones. Returns how many bytes it converted, or 0
// (having written scrap into `out`) when a character needs the strict decoder.
template <CaseMode Mode, bool kAsciiWords, bool kThreeBytes>
LETTROVA_SCALAR_LANES qsizetype ConvertLanesBy(const std::uint8_t *data, char *out,
                                               bool &upperNext) {
    // Proper case's ASCII words need more registers than four lanes leave.
    constexpr int kLanes = Mode == CaseMode::Proper && kAsciiWords ? 3 : kMostLanes;
    static_assert(kLanes <= kMostLanes);
    constexpr qsizetype kLaneSize = kLanesText / kLanes;
    const std::uint32_t *entries = EntriesOf<Mode>();
    qsizetype bounds[kLanes + 1]; // where each stretch starts, and where the last one ends
    bounds[0] = 0;
    for (int k = 1; k <= kLanes; ++k) {
        qsizetype bound = k * kLaneSize;
        for (int i = 0; i < 3 && (data[bound] & 0xC0) == 0x80; ++i) {
            ++bound; // a stretch starts with a character
        }
        if ((data[bound] & 0xC0) == 0x80) {
            return 0;
        }
        bounds[k] = bound;
    }
    qsizetype at[kLanes];
    std::uint32_t half[kLanes]; // the table's half for the character at each lane's position
    for (int k = 0; k < kLanes; ++k) {
        at[k] = bounds[k];
        const bool upper = k == 0 ? upperNext : CaseWalk<Mode>::upperAfter(data[bounds[k] - 1]);
        half[k] = upper ? kCharUpper : 0;
    }
    // A character for the decoder has length 0 in the table, so its lane stays on it, where
    // the end of each round finds it. Without kThreeBytes any three-byte character makes the
    // lanes give up too.
    std::uint32_t seen = 0;
    // Where a third byte is no continuation byte, its top bits (see kCharThreeBytes).
    std::uint32_t badThird = 0;
    // Upper and lower case read one half of the table whatever comes before.
    const std::uint32_t *uniform = entries + (CaseWalk<Mode>::upperAfter(0) ? kCharUpper : 0);
    // Inlined always: called out of line, the lanes' positions would live in memory.
    auto step = [&](int k) LETTROVA_ALWAYS_INLINE {
        qsizetype character = at[k];
        if constexpr (kAsciiWords) {
            character += ConvertAsciiWord<Mode>(data + character, out + character, half[k]);
        }
        // One load for the table's index and the third byte, which stays as it is.
        const std::uint32_t bytes = qFromLittleEndian<quint32>(data + character);
        std::uint32_t entry;
        if constexpr (CaseWalk<Mode>::kUniform) {
            entry = uniform[bytes & 0xFFFF];
        } else {
            entry = entries[half[k] | (bytes & 0xFFFF)];
            half[k] = entry & kCharUpper; // after a separator, upper case
        }
        if constexpr (kThreeBytes) {
            qToLittleEndian(bytes, out + character);
            badThird |= (bytes ^ kCharThirdByteContinues) & entry;
        } else {
            seen |= entry;
        }
        PutCharEntry(out + character, entry);
        at[k] = character + (entry >> kCharLengthShift);
    };
    const auto failed = [&] {
        return ((seen & (kCharNeedsCheck | kCharThreeBytes)) | (badThird & kCharThreeBytes)) != 0;
    };
    // Rounds of as many steps as no lane can take past its limit, so that no step checks where
    // its lane is; each round takes a good part of what is left. A lane that is through its
    // own stretch goes on into the next one, converting it again as that stretch's lane does,
    // so that the lanes still at work keep company up to the end instead of stepping on alone
    // (the last lane stops at the end of the block).
    constexpr qsizetype kLongestStep = (kAsciiWords ? 7 : 0) + 3;
    bool firstRound = true;
    for (;;) {
        qsizetype steps = bounds[kLanes] - at[kLanes - 1];
        for (int k = 0; k + 1 < kLanes; ++k) {
            steps = qMin(steps, bounds[k + 2] - at[k]);
        }
        steps /= kLongestStep;
        bool allThrough = true;
        for (int k = 0; k < kLanes; ++k) {
            allThrough = allThrough && at[k] >= bounds[k + 1];
        }
        if (steps <= 0 || allThrough) {
            break;
        }
        qsizetype before = 0;
        for (int k = 0; k < kLanes; ++k) {
            before += at[k];
        }
        for (; steps > 0; --steps) {
            [&]<int... k>(std::integer_sequence<int, k...>) LETTROVA_ALWAYS_INLINE {
                (step(k), ...);
            }
            (std::make_integer_sequence<int, kLanes>());
        }
        qsizetype after = 0;
        for (int k = 0; k < kLanes; ++k) {
            after += at[k];
        }
        if (failed() || after == before) {
            return 0; // after == before: every lane stays on a character for the decoder
        }
        // A lane that met a character for the decoder stays on it. The first round takes the
        // better part of the block: a lane there gives the block up at once, as a block of such
        // characters would otherwise cost the lanes' time twice (the last steps find the rest;
        // a lane at the block's end stands before the next block's first character).
        if (firstRound) {
            firstRound = false;
            std::uint32_t here = 0;
            for (int k = 0; k < kLanes; ++k) {
                const bool upper =
                    at[k] == 0 ? upperNext : CaseWalk<Mode>::upperAfter(data[at[k] - 1]);
                const std::uint32_t entry =
                    CharEntry(entries, upper ? kCharUpper : 0, data + at[k]);
                here |= at[k] < bounds[kLanes] ? entry : 0;
            }
            if ((here & kCharNeedsCheck) != 0) {
                return 0;
            }
        }
    }
    for (int k = 0; k < kLanes; ++k) {
        while (at[k] < bounds[k + 1]) {
            const qsizetype before = at[k];
            step(k);
            if (at[k] == before) {
                return 0; // a character for the decoder (a step past ASCII stops there next)
            }
        }
    }
    if (failed()) {
        return 0;
    }
    // Each lane's last step left up to kLaneOverrun bytes of scrap after it, over another
    // lane's output: write the characters there again, byte for byte.
    for (int k = 0; k + 1 < kLanes; ++k) {
        std::uint32_t halfHere = CaseWalk<Mode>::upperAfter(data[at[k] - 1]) ? kCharUpper : 0;
        for (qsizetype i = at[k]; i < qMin(at[k] + kLaneOverrun, bounds[kLanes]);) {
            const std::uint32_t entry = CharEntry(entries, halfHere, data + i);
            const qsizetype length = entry >> kCharLengthShift;
            out[i] = static_cast<char>(entry);
            if (length >= 2) {
                out[i + 1] = static_cast<char>(entry >> 8);
            }
            if (length == 3) {
                out[i + 2] = static_cast<char>(data[i + 2]);
            }
            i += length;
            if constexpr (!CaseWalk<Mode>::kUniform) {
                halfHere = entry & kCharUpper;
            }
        }
    }
    // The last stretch may have gone on past its end: the next character's case follows from
    // the byte before it.
    upperNext = at[kLanes - 1] == bounds[kLanes]
                    ? half[kLanes - 1] != 0
                    : CaseWalk<Mode>::upperAfter(data[bounds[kLanes] - 1]);
    return bounds[kLanes];
}

// The lanes, a step taking the ASCII bytes before a character as one word where the block
// has more than four ASCII bytes for each other character (judged from every other word): the
// word then pays for itself. In denser text (Cyrillic, CJK, and prose that mixes them with
// Latin) a step is one character or two ASCII bytes, which costs less than a third of a step
// with a word. Where the words judged hold no lead byte of a three-byte character, the lanes
// try without them first.
template <CaseMode Mode, bool kAsciiWords>
qsizetype ConvertLanesOf(const std::uint8_t *data, char *out, bool &upperNext, bool threes) {
    if (!threes) {
        const qsizetype done = ConvertLanesBy<Mode, kAsciiWords, false>(data, out, upperNext);
        if (done != 0) {
            return done;
        }
    }
    return ConvertLanesBy<Mode, kAsciiWords, true>(data, out, upperNext);
}

} // namespace

// ASCII before a character goes a 64-bit word at a time.
template <CaseMode Mode>
qsizetype ConvertChars(const std::uint8_t *data, qsizetype size, char *out, bool &upperNext) {
    const std::uint32_t *entries = EntriesOf<Mode>();
    std::uint32_t half = upperNext ? kCharUpper : 0;
    qsizetype i = 0;
    while (i < size) {
        if (data[i] < 0x80 && size - i > 11) {
            // ASCII before the next character, a word at a time: the word and the character
            // after it stay inside the bytes.
            i += ConvertAsciiWord<Mode>(data + i, out + i, half);
        }
        const std::uint32_t entry = CharEntry(entries, half, data + i);
        if ((entry & kCharNeedsCheck) || (entry >> kCharLengthShift) > size - i) {
            break; // for the decoder, or two ASCII bytes of which the second lies past the end
        }
        if (PutThirdByte(data + i, size - i, out + i, entry)) {
            break;
        }
        PutCharEntry(out + i, entry);
        i += entry >> kCharLengthShift;
        if constexpr (!CaseWalk<Mode>::kUniform) {
            half = entry & kCharUpper; // after a separator, upper case
        }
    }
    upperNext = half != 0;
    return i;
}

template <CaseMode Mode>
qsizetype ConvertLanes(const std::uint8_t *data, char *out, bool &upperNext) {
    // The next block, asked for while this one converts: the file's pages come cold, and
    // waiting for its bytes would come first in each block.
    for (qsizetype i = 0; i < kLanesBlock; i += 64) {
        __builtin_prefetch(data + kLanesBlock + i);
    }
    constexpr qsizetype kSampled = kLanesBlock / 16 * 8;
    static_assert(kSampled / 8 < 256); // each byte of the counts stays below 256
    std::uint64_t others = 0;          // the bytes above 7F, per byte position
    std::uint64_t leads = 0;           // the bytes from C0 on
    std::uint64_t threes = 0;          // the high bit of bytes from E0 on
    for (qsizetype i = 0; i + 8 <= kLanesBlock; i += 16) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        others += (word & kernels::kHighBits) >> 7;
        leads += (word & word << 1 & kernels::kHighBits) >> 7;
        threes |= word & word << 1 & word << 2;
    }
    const auto sum = [](std::uint64_t counts) {
        const std::uint64_t pairs =
            (counts & 0x00FF00FF00FF00FFULL) + (counts >> 8 & 0x00FF00FF00FF00FFULL);
        return qsizetype(pairs * 0x0001000100010001ULL >> 48);
    };
    const qsizetype ascii = kSampled - sum(others);
    const bool anyThree = (threes & kernels::kHighBits) != 0;
    return ascii > 4 * sum(leads) ? ConvertLanesOf<Mode, true>(data, out, upperNext, anyThree)
                                  : ConvertLanesOf<Mode, false>(data, out, upperNext, anyThree);
}

#define LETTROVA_WALK(Mode)                                                                        \
    template qsizetype ConvertChars<Mode>(const std::uint8_t *, qsizetype, char *, bool &);        \
    template qsizetype ConvertLanes<Mode>(const std::uint8_t *, char *, bool &);
LETTROVA_WALK(CaseMode::Upper)
LETTROVA_WALK(CaseMode::Lower)
LETTROVA_WALK(CaseMode::Proper)
#undef LETTROVA_WALK

} // namespace lettrova
