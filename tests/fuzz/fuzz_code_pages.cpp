// Legacy text in code pages of one and two bytes: the result must not depend on where the
// pieces read end, a second run in upper or lower case keeping the format must change nothing,
// a keep-format run of a single-byte code page keeps the length, and the block walk of a
// code page with lead bytes gives what the walk a character at a time gives.
#include "engine/case_modes.h"
#include "engine/code_page_conversion.h"
#include "engine/content_conversion.h"
#include "engine/locale_defaults.h"
#include "engine/text_encoding.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace lettrova;

namespace {

struct Choice {
    const char *encoding;
    const char *locale;
    bool singleByte;
};
constexpr Choice kChoices[] = {
    {"CP1252", "C", true},  {"CP1251", "C", true},     {"CP1254", "tr_TR", true},
    {"KOI8-R", "C", true},  {"CP932", "C", false},     {"CP936", "C", false},
    {"CP949", "C", false},  {"CP950", "C", false},     {"GB18030", "C", false},
    {"EUC-JP", "C", false}, {"SHIFT_JIS", "C", false}, {"BIG5-HKSCS", "C", false},
    {"CP1258", "C", true},  {"CP932", "tr_TR", false}, {"ISO-8859-7", "C", true},
    {"CP874", "C", true}};

// The converter of `page` over `file` in pieces of `piece` bytes.
QByteArray ConvertLegacy(const CodePage &page, CaseMode mode, const QByteArray &file,
                         qsizetype piece, LegacyWalk walk) {
    QByteArray output;
    const ByteSink sink = [&output](const char *data, qsizetype size) {
        output.append(data, size);
    };
    LegacyConverter converter(page, mode, mode != CaseMode::Lower, sink, walk);
    for (qsizetype at = 0; at < file.size(); at += piece) {
        QByteArray part = file.mid(at, piece);
        converter.convert(part.data(), part.size());
    }
    converter.finish();
    return output;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const Choice &choice = kChoices[data[0] % std::size(kChoices)];
    const auto mode = static_cast<CaseMode>(data[1] % 4);
    const qsizetype piece = 1 + data[1] / 4;
    const QByteArray file(reinterpret_cast<const char *>(data + 2),
                          static_cast<qsizetype>(size - 2));
    if (!SetTextLanguage(choice.encoding, choice.locale)) {
        std::abort(); // every code page of the list is usable
    }
    if (!choice.singleByte) {
        const auto page = CodePage::Find(choice.encoding, std::strcmp(choice.locale, "tr_TR") == 0
                                                              ? CasingLanguage::Turkish
                                                              : CasingLanguage::Neutral);
        if (!page) {
            std::abort();
        }
        // Blocks take 64 bytes and the one after: pieces long enough for some.
        const QByteArray expected =
            ConvertLegacy(*page, mode, file, file.size() + 1, LegacyWalk::Characters);
        if (ConvertLegacy(*page, mode, file, file.size() + 1, LegacyWalk::Blocks) != expected ||
            ConvertLegacy(*page, mode, file, 5 * piece, LegacyWalk::Blocks) != expected) {
            std::abort();
        }
    }
    const TextOptions keep{.keepFormat = true};
    const QByteArray output = ConvertFileBytes(file, mode, kReadPiece, keep);
    if (ConvertFileBytes(file, mode, piece, keep) != output) {
        std::abort();
    }
    const bool utf16 = StartsUtf16(file.constData(), file.size());
    // Only UTF-16 is written in another encoding when the format is not kept.
    if (!utf16 && ConvertFileBytes(file, mode) != output + "\r\n") {
        std::abort();
    }
    const bool legacy = !file.isEmpty() && !utf16 && !IsStrictUtf8(file.constData(), file.size());
    if (!legacy) {
        return 0;
    }
    if (choice.singleByte && output.size() != file.size()) {
        std::abort();
    }
    // A second run changes no more letters, so long as the output is read the same way.
    if ((mode == CaseMode::Upper || mode == CaseMode::Lower) &&
        !StartsUtf16(output.constData(), output.size()) &&
        !IsStrictUtf8(output.constData(), output.size()) &&
        ConvertFileBytes(output, mode, piece, keep) != output) {
        std::abort();
    }
    return 0;
}
