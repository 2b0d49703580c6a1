// Writes the case tables as C++ source: the build compiles them into the library, so that they
// are computed once, when Lettrova is built, from the Qt it is built with.
// Usage: lettrova_write_tables OUTPUT.cpp
#include "engine/case_mapping.h"
#include "engine/char_table.h"
#include "engine/kernels/utf16_case_table.h"

#include <cstdio>
#include <span>

namespace {

template <class T> void WriteValues(std::FILE *out, std::span<const T> values) {
    std::fputs("{", out);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::fprintf(out, "%s%lu,", i % 16 == 0 ? "\n" : "", static_cast<unsigned long>(values[i]));
    }
    std::fputs("}", out);
}

} // namespace

namespace lettrova {
// This program computes the tables that the library has compiled in; BuildCharTable() reads the
// case tables, set first.
extern const CaseTables &kPrebuiltCaseTables;
extern const CharTable &kPrebuiltCharTable;
extern const Utf16CaseTable &kPrebuiltUtf16CaseTable;
const CaseTables &kPrebuiltCaseTables = *BuildCaseTables().release();
const CharTable &kPrebuiltCharTable = *BuildCharTable().release();
const Utf16CaseTable &kPrebuiltUtf16CaseTable = *BuildUtf16CaseTable().release();
} // namespace lettrova

int main(int argc, char *argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    std::FILE *out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    using namespace lettrova;
    const CaseTables *cases = &kPrebuiltCaseTables;
    const CharTable *chars = &kPrebuiltCharTable;
    const Utf16CaseTable *units = &kPrebuiltUtf16CaseTable;
    // A new member of either table must be written here too.
    static_assert(sizeof(CaseTables) == 2 * 0x10000 * 2 + 2 * 256 + 256 * 2);
    static_assert(sizeof(CharTable) == 2 * kCharProper * 4);
    static_assert(sizeof(Utf16CaseTable) == 2 * 0x10000 * 4);
    std::fputs("// Written by lettrova_write_tables when Lettrova is built; do not edit.\n"
               "#include \"engine/case_mapping.h\"\n#include \"engine/char_table.h\"\n"
               "#include \"engine/kernels/utf16_case_table.h\"\n\n"
               "namespace lettrova {\nnamespace {\n\n"
               "alignas(64) const CaseTables kCaseTables = {",
               out);
    WriteValues<char16_t>(out, cases->upperBmp);
    std::fputs(",", out);
    WriteValues<char16_t>(out, cases->lowerBmp);
    std::fputs(",", out);
    WriteValues<std::uint8_t>(out, cases->upper1252);
    std::fputs(",", out);
    WriteValues<std::uint8_t>(out, cases->lower1252);
    std::fputs(",", out);
    WriteValues<char16_t>(out, cases->unicodeOf1252);
    std::fputs("};\n\nalignas(64) const CharTable kCharTable = {",
               out);
    WriteValues<std::uint32_t>(out, chars->entries);
    std::fputs("};\n\nalignas(64) const Utf16CaseTable kUtf16CaseTable = {", out);
    WriteValues<std::uint32_t>(out, units->entries);
    std::fputs("};\n\n} // namespace\n\n"
               "extern const CaseTables &kPrebuiltCaseTables;\n"
               "extern const CharTable &kPrebuiltCharTable;\n"
               "extern const Utf16CaseTable &kPrebuiltUtf16CaseTable;\n"
               "const CaseTables &kPrebuiltCaseTables = kCaseTables;\n"
               "const CharTable &kPrebuiltCharTable = kCharTable;\n"
               "const Utf16CaseTable &kPrebuiltUtf16CaseTable = kUtf16CaseTable;\n\n"
               "} // namespace lettrova\n",
               out);
    if (std::ferror(out) != 0 || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
