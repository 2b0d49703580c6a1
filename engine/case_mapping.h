#pragma once

#include <cstdint>
#include <memory>

namespace lettrova {

// One-to-one, locale-independent case mapping of single code points. A letter whose full
// mapping has more than one character (such as 'ß' in upper case) maps to itself, so the
// number of characters never changes.
char32_t UpperOf(char32_t code);
char32_t LowerOf(char32_t code);

// The word separators of Proper Case: NUL, tab, line feed, vertical tab, form feed, CR, space.
constexpr bool IsWordSeparator(char32_t code) {
    return code == 0 || (code >= 9 && code <= 13) || code == 32;
}

// Lookup tables of the byte converters.
struct CaseTables {
    char16_t upperBmp[0x10000];
    char16_t lowerBmp[0x10000];
    // Windows-1252 bytes to bytes; a mapping applies only when its result exists there.
    std::uint8_t upper1252[256];
    std::uint8_t lower1252[256];
    // The Unicode character of each Windows-1252 byte (81 8D 8F 90 9D stand for themselves).
    char16_t unicodeOf1252[256];
};
const CaseTables &Tables();
// Computes the tables from Qt's character data. The build runs this once, in a program of its
// own (engine/tables/write_tables.cpp), and compiles the result into the library, so that no
// run spends its first milliseconds on it.
std::unique_ptr<CaseTables> BuildCaseTables();

} // namespace lettrova
