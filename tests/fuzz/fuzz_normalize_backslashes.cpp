#include "folders/path_tools.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Properties: never longer than the input; no "//" survives at the start; applying it to a path
// without runs of three or more separators leaves no "//" anywhere.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString clean = lettrova::NormalizeBackslashes(path);
    if (clean.size() > path.size()) {
        std::abort();
    }
    if (clean.startsWith(QLatin1String("//"))) {
        std::abort();
    }
    if (!path.contains(QLatin1String("///")) && clean.contains(QLatin1String("//"))) {
        std::abort();
    }
    return 0;
}
