#pragma once

#include "engine/case_modes.h"

#include <QtGlobal>

#include <cstdint>

namespace lettrova {

// The instruction sets the conversion kernels are compiled for: AVX-512 with byte permutes
// (64 bytes at a time), AVX2 (32 bytes), or plain scalar code.
enum class KernelTier { Scalar, Avx2, Avx512 };

// The widest blocks a UTF-8 kernel takes at a time; where a block fails, the caller goes this
// far the slower way.
inline constexpr qsizetype kWidestBlock = 64;

// Converts ASCII, two-byte characters and three-byte characters without case from the start of
// `size` bytes of UTF-8 into `out`, a block at a time; `upperNext` says whether the first
// character takes upper case, and afterwards whether the next one does. Characters keep their
// length, so each lands where it lay. `data` must start a character. Stops with at most
// kWidestBlock bytes left, or at a block that holds any other character, an invalid byte, or
// a character whose mapping has another length. Returns how many bytes it converted; `out` may
// receive scrap after them, never past `size` bytes.
using Utf8BlocksKernel = qsizetype (*)(const std::uint8_t *data, qsizetype size, char *out,
                                       bool &upperNext);

// Converts the ASCII bytes at the start of `data` into `out` (which may be `data` itself), a
// block at a time, and returns how many it converted: it stops before a block that holds a byte
// above 7F or is not whole. Upper and lower case start only where `upperNext` is what they give
// every character.
using AsciiKernel = qsizetype (*)(const std::uint8_t *data, qsizetype size, std::uint8_t *out,
                                  bool &upperNext);

// Transcodes little-endian UTF-16 code units of the BMP (no surrogates) from the start of
// `units` units into UTF-8 at `out`, a block at a time (the scalar tier: a unit at a time).
// Stops with fewer than a block left or at a block that holds a surrogate. Returns how many units
// it took and moves `out` past the bytes written; `out` needs three bytes per unit of room.
using Utf16Kernel = qsizetype (*)(const std::uint8_t *data, qsizetype units, char *&out);

// Case-converts little-endian UTF-16 code units of the BMP from the start of `units` units
// straight into UTF-8 at `out`, in one pass; `upperNext` as for Utf8BlocksKernel (upper and
// lower case start only where it is what they give every character). Stops at a surrogate,
// which the caller pairs as the decoders do, and on a vector tier with fewer than a block and
// four units left. Returns how many units it took and moves `out` past the bytes written; `out`
// needs three bytes per unit and eight more of room (scrap may go there).
using Utf16CaseKernel = qsizetype (*)(const std::uint8_t *data, qsizetype units, char *&out,
                                      bool &upperNext);

// One table of kernels per tier, each algorithm compiled once per instruction set. The
// per-walk entries are indexed by the walk: upper, lower, proper (sentence case walks as lower
// case once its first character is done).
struct KernelTable {
    KernelTier tier;
    Utf8BlocksKernel utf8Blocks[3]; // null on the scalar tier, whose lanes take UTF-8 instead
    AsciiKernel ascii[3];
    Utf16Kernel utf16;
    // UTF-16 read while converting goes through these; `utf16` serves the decoders (whole
    // texts, streams).
    Utf16CaseKernel utf16Case[3];
};

constexpr int WalkIndex(CaseMode walk) {
    return walk == CaseMode::Sentence ? int(CaseMode::Lower) : int(walk);
}

// The table in use: the widest tier the processor has, chosen once, narrowed by
// LETTROVA_VECTORS=avx2 or =none (so a benchmark shows what other processors get) and by tests.
const KernelTable &Kernels();
KernelTier KernelTierInUse();

// Lets tests run every tier the machine has: kernels no wider than `widest`.
void LimitKernelTier(KernelTier widest);

} // namespace lettrova
