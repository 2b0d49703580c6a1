#include "app/build_config.h"
#include "samples/sample_list.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Properties: for any valid UTF-8 text without U+0000 (no path holds one; the coding's wrap by
// 255 maps byte 0 and byte 255 to the same code), decoding the coded text gives the text back and
// every coded character is U+0001..U+00FF. Decoding anything at all never crashes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString key = QString::fromUtf8(lettrova::build::kSampleKey);
    const QString text = QString::fromUtf8(bytes);
    (void)lettrova::DecodeSampleList(text, key);
    if (text.toUtf8() != bytes || bytes.contains('\0')) {
        return 0; // not valid UTF-8, or outside the coding's domain
    }
    const QString coded = lettrova::EncodeSampleList(text, key);
    for (const QChar c : coded) {
        if (c.unicode() < 1 || c.unicode() > 255) {
            std::abort();
        }
    }
    if (lettrova::DecodeSampleList(coded, key) != text) {
        std::abort();
    }
    return 0;
}
