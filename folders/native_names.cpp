#include "folders/native_names.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace lettrova::native {

QByteArray PathBytes(const QString &path) {
    return QFile::encodeName(path);
}

std::optional<QString> DecodeEntryName(const char *bytes) {
    const QByteArrayView raw(bytes, static_cast<qsizetype>(std::strlen(bytes)));
    QString name = QString::fromUtf8(raw);
    if (std::all_of(raw.begin(), raw.end(), [](char byte) { return (byte & 0x80) == 0; })) {
        return name; // ASCII needs no check
    }
    // Invalid sequences come back as U+FFFD and no longer encode to the same bytes.
    if (name.toUtf8() != raw) {
        return std::nullopt;
    }
    return name;
}

bool IsDotOrDotDot(const char *bytes) {
    return bytes[0] == '.' && (bytes[1] == '\0' || (bytes[1] == '.' && bytes[2] == '\0'));
}

} // namespace lettrova::native
