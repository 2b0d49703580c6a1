#include "app/build_config.h"
#include "samples/sample_list.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Properties: for any valid UTF-8 text, U+0000 included (the coding's wrap by 255 gives bytes 0
// and 255 one code, and UTF-8 never holds 255), decoding the coded text gives the text back and
// every coded character is U+0001..U+00FF. Decoding anything at all never crashes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString key = QString::fromUtf8(lettrova::build::kSampleKey);
    const QString text = QString::fromUtf8(bytes);
    (void)lettrova::DecodeSampleList(text, key);
    if (text.toUtf8() != bytes) {
        return 0; // not valid UTF-8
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
