#include "engine/case_mapping.h"

#include <QChar>

#include <algorithm>
#include <iterator>
#include <memory>

namespace lettrova {
namespace {

// Letters whose simple upper-case mapping exists or is themselves but whose full upper-case
// mapping has two or more characters, from Unicode 14.0 (the version of Qt 6.4 and of the
// Python 3.11 that listed them: every code point whose str.upper() is longer than one).
// All lie in the Basic Multilingual Plane. Sorted.
constexpr char16_t kLongUpperMapping[] = {
    0x00DF, 0x0149, 0x01F0, 0x0390, 0x03B0, 0x0587, 0x1E96, 0x1E97, 0x1E98, 0x1E99, 0x1E9A, 0x1F50,
    0x1F52, 0x1F54, 0x1F56, 0x1F80, 0x1F81, 0x1F82, 0x1F83, 0x1F84, 0x1F85, 0x1F86, 0x1F87, 0x1F88,
    0x1F89, 0x1F8A, 0x1F8B, 0x1F8C, 0x1F8D, 0x1F8E, 0x1F8F, 0x1F90, 0x1F91, 0x1F92, 0x1F93, 0x1F94,
    0x1F95, 0x1F96, 0x1F97, 0x1F98, 0x1F99, 0x1F9A, 0x1F9B, 0x1F9C, 0x1F9D, 0x1F9E, 0x1F9F, 0x1FA0,
    0x1FA1, 0x1FA2, 0x1FA3, 0x1FA4, 0x1FA5, 0x1FA6, 0x1FA7, 0x1FA8, 0x1FA9, 0x1FAA, 0x1FAB, 0x1FAC,
    0x1FAD, 0x1FAE, 0x1FAF, 0x1FB2, 0x1FB3, 0x1FB4, 0x1FB6, 0x1FB7, 0x1FBC, 0x1FC2, 0x1FC3, 0x1FC4,
    0x1FC6, 0x1FC7, 0x1FCC, 0x1FD2, 0x1FD3, 0x1FD6, 0x1FD7, 0x1FE2, 0x1FE3, 0x1FE4, 0x1FE6, 0x1FE7,
    0x1FF2, 0x1FF3, 0x1FF4, 0x1FF6, 0x1FF7, 0x1FFC, 0xFB00, 0xFB01, 0xFB02, 0xFB03, 0xFB04, 0xFB05,
    0xFB06, 0xFB13, 0xFB14, 0xFB15, 0xFB16, 0xFB17};

// The same for lower case: only 'İ' (its full lower case is 'i' and a combining dot).
constexpr char16_t kLongLowerMapping[] = {0x0130};

// Windows-1252 bytes 80..9F; the rest of the code page is ISO 8859-1.
constexpr char16_t k1252HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

template <std::size_t N> bool Contains(const char16_t (&sorted)[N], char32_t code) {
    return std::binary_search(std::begin(sorted), std::end(sorted), code,
                              [](char32_t a, char32_t b) { return a < b; });
}

char32_t MapUpper(char32_t code) {
    return Contains(kLongUpperMapping, code) ? code : QChar::toUpper(code);
}
char32_t MapLower(char32_t code) {
    return Contains(kLongLowerMapping, code) ? code : QChar::toLower(code);
}

int ByteOf1252(const CaseTables &tables, char32_t code) {
    for (int byte = 0; byte < 256; ++byte) {
        if (tables.unicodeOf1252[byte] == code) {
            return byte;
        }
    }
    return -1;
}

} // namespace

std::unique_ptr<CaseTables> BuildCaseTables() {
    auto tables = std::make_unique<CaseTables>();
    for (char32_t code = 0; code < 0x10000; ++code) {
        // Every simple mapping of a BMP character stays in the BMP (checked by the tests).
        tables->upperBmp[code] = static_cast<char16_t>(MapUpper(code));
        tables->lowerBmp[code] = static_cast<char16_t>(MapLower(code));
    }
    for (int byte = 0; byte < 256; ++byte) {
        tables->unicodeOf1252[byte] = byte >= 0x80 && byte < 0xA0 ? k1252HighControls[byte - 0x80]
                                                                  : static_cast<char16_t>(byte);
    }
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t code = tables->unicodeOf1252[byte];
        const int upper = ByteOf1252(*tables, tables->upperBmp[code]);
        const int lower = ByteOf1252(*tables, tables->lowerBmp[code]);
        tables->upper1252[byte] = static_cast<std::uint8_t>(upper >= 0 ? upper : byte);
        tables->lower1252[byte] = static_cast<std::uint8_t>(lower >= 0 ? lower : byte);
    }
    return tables;
}

// Compiled in from what the build wrote (prebuilt_tables.cpp); the program that writes them
// computes them itself.
extern const CaseTables &kPrebuiltCaseTables;

const CaseTables &Tables() {
    return kPrebuiltCaseTables;
}

char32_t UpperOf(char32_t code) {
    return code < 0x10000 ? Tables().upperBmp[code] : MapUpper(code);
}

char32_t LowerOf(char32_t code) {
    return code < 0x10000 ? Tables().lowerBmp[code] : MapLower(code);
}

} // namespace lettrova
