#include "engine/case_modes.h"
#include "engine/content_conversion.h"
#include "engine/text_encoding.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace lettrova;

namespace {

qsizetype Utf8Characters(const QByteArray &utf8) {
    qsizetype count = 0;
    for (const char byte : utf8) {
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }
    return count;
}

// Characters of a little-endian UTF-16 file: a surrogate pair is one, anything else one unit,
// and an odd last byte one more.
qsizetype Utf16Characters(const QByteArray &file) {
    const bool bigEndian = Utf16OrderOf(file.constData(), file.size()) == Utf16Order::BigEndian;
    auto unitAt = [&](qsizetype i) {
        const auto first = static_cast<unsigned char>(file[i]);
        const auto second = static_cast<unsigned char>(file[i + 1]);
        return static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    qsizetype count = file.size() % 2;
    for (qsizetype i = 0; i + 1 < file.size(); i += 2) {
        const char16_t unit = unitAt(i);
        const bool pairStart = QChar::isHighSurrogate(unit) && i + 3 < file.size() &&
                               QChar::isLowSurrogate(unitAt(i + 2));
        i += pairStart ? 2 : 0;
        ++count;
    }
    return count;
}

} // namespace

// The first byte picks the mode and the size of the pieces read; the rest is a file's bytes.
// Properties: never crashes; the same output whatever the pieces; the number of characters
// never changes; UTF-8 and UTF-16 inputs give valid UTF-8; Windows-1252 input whose letters
// do not change comes back byte for byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto mode = static_cast<CaseMode>(data[0] % 4);
    const qsizetype piece = 1 + data[0] / 4;
    const QByteArray file(reinterpret_cast<const char *>(data + 1),
                          static_cast<qsizetype>(size - 1));
    const QByteArray output = ConvertFileBytes(file, mode);
    if (!output.endsWith("\r\n") || ConvertFileBytes(file, mode, piece) != output) {
        std::abort();
    }
    if (file.isEmpty()) {
        return 0;
    }
    const QByteArray text = output.chopped(2);
    const bool utf16 = StartsUtf16(file.constData(), file.size());
    if (utf16 || IsStrictUtf8(file.constData(), file.size())) {
        const qsizetype characters = utf16 ? Utf16Characters(file) : Utf8Characters(file);
        if (!IsStrictUtf8(text.constData(), text.size()) || Utf8Characters(text) != characters) {
            std::abort();
        }
        return 0;
    }
    // Windows-1252: one byte per character; a second pass in the same mode changes no letter
    // in upper or lower case, so it must give the same bytes.
    if (text.size() != file.size()) {
        std::abort();
    }
    if ((mode == CaseMode::Upper || mode == CaseMode::Lower) &&
        !StartsUtf16(text.constData(), text.size()) &&
        !IsStrictUtf8(text.constData(), text.size()) && ConvertFileBytes(text, mode) != output) {
        std::abort();
    }
    return 0;
}
