#include "engine/native_names.h"

#include "engine/text_encoding.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace lettrova::native {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscapeUnit(char16_t unit) {
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

// Whether the unit at `i` stands for one byte: an escape unit that is not the low half of a
// surrogate pair (U+1F4C1, for one, ends in U+DCC1).
bool IsEscapedByte(const QString &path, qsizetype i) {
    return IsEscapeUnit(path.at(i).unicode()) && !(i > 0 && path.at(i - 1).isHighSurrogate());
}

} // namespace

QByteArray PathBytes(const QString &path) {
    if (std::none_of(path.cbegin(), path.cend(),
                     [](QChar c) { return IsEscapeUnit(c.unicode()); })) {
        return QFile::encodeName(path);
    }
    QByteArray bytes;
    qsizetype from = 0; // start of the text not yet encoded
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (IsEscapedByte(path, i)) {
            bytes += QStringView(path).sliced(from, i - from).toUtf8();
            bytes += static_cast<char>(path.at(i).unicode() - kEscapeBase);
            from = i + 1;
        }
    }
    bytes += QStringView(path).sliced(from).toUtf8();
    return bytes;
}

QByteArray FolderBytes(const QByteArray &path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
}

QString PathText(const QByteArray &bytes) {
    if (IsStrictUtf8(bytes.constData(), bytes.size())) {
        return QString::fromUtf8(bytes);
    }
    QString text;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const int length = Utf8SequenceLength(p, end);
        if (length <= 0) {
            text += QChar(static_cast<char16_t>(kEscapeBase + *p));
            ++p;
            continue;
        }
        text += QString::fromUtf8(reinterpret_cast<const char *>(p), length);
        p += length;
    }
    return text;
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
