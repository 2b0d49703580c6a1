#include "engine/pair_tables.h"

#include "engine/case_mapping.h"

#include <memory>

namespace lettrova {
namespace {

bool IsTwoByteLead(unsigned byte) {
    return byte >= 0xC2 && byte <= 0xDF;
}
bool IsContinuation(unsigned byte) {
    return (byte & 0xC0) == 0x80;
}

void FillHalf(std::uint16_t *half, const char16_t (&mapping)[0x10000]) {
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            const unsigned pair = first << 8 | second;
            std::uint16_t starting = kPairNeedsCheck;   // `first` starts a character
            std::uint16_t continuing = kPairNeedsCheck; // `second` continues one
            if (first < 0x80) {
                starting = mapping[first]; // ASCII maps to ASCII
            } else if (IsTwoByteLead(first) && IsContinuation(second)) {
                const char16_t mapped = mapping[(first & 0x1F) << 6 | (second & 0x3F)];
                if (mapped >= 0x80 && mapped < 0x800) {
                    starting = static_cast<std::uint16_t>(0xC0 | mapped >> 6);
                    continuing = static_cast<std::uint16_t>(0x80 | (mapped & 0x3F));
                }
            }
            half[pair] = starting;
            half[kPairContinuing | pair] = continuing;
        }
    }
}

std::unique_ptr<PairTable> BuildPairTable() {
    auto table = std::make_unique<PairTable>();
    FillHalf(table->entries, Tables().lowerBmp);
    FillHalf(table->entries + kPairUpper, Tables().upperBmp);
    return table;
}

void FillCharHalf(std::uint32_t *half, const char16_t (&mapping)[0x10000]) {
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            std::uint32_t entry = kCharNeedsCheck | 1u << kCharLengthShift;
            if (first < 0x80) {
                const std::uint32_t mapped = mapping[first]; // ASCII maps to ASCII
                entry = mapped | mapped << 8 | 1u << kCharLengthShift |
                        std::uint32_t(IsWordSeparator(first)) << kCharSeparatorShift;
            } else if (IsTwoByteLead(first) && IsContinuation(second)) {
                const std::uint32_t mapped = mapping[(first & 0x1F) << 6 | (second & 0x3F)];
                if (mapped >= 0x80 && mapped < 0x800) {
                    entry = (0xC0 | mapped >> 6) | (0x80 | (mapped & 0x3F)) << 8 |
                            2u << kCharLengthShift;
                }
            }
            half[first << 8 | second] = entry;
        }
    }
}

std::unique_ptr<CharTable> BuildCharTable() {
    auto table = std::make_unique<CharTable>();
    FillCharHalf(table->entries, Tables().lowerBmp);
    FillCharHalf(table->entries + kCharUpper, Tables().upperBmp);
    return table;
}

} // namespace

const CharTable &CaseCharTable() {
    static const std::unique_ptr<CharTable> table = BuildCharTable();
    return *table;
}

const PairTable &CasePairTable() {
    static const std::unique_ptr<PairTable> table = BuildPairTable();
    return *table;
}

} // namespace lettrova
