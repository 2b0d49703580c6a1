#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lettrova::native {

// A path as the file system takes it: its UTF-8 bytes, where each lone surrogate U+DC80..U+DCFF
// stands for the one byte 0x80..0xFF it was made from by PathText.
QByteArray PathBytes(const QString &path);

// A file name's bytes as text that PathBytes turns back into exactly those bytes: valid UTF-8 as
// it reads; each byte of an invalid sequence as the lone surrogate U+DC00 + byte, which no valid
// UTF-8 decodes to.
QString PathText(const QByteArray &bytes);

// The folder of a path's bytes: "." for a bare name, "/" for a name at the root.
QByteArray FolderBytes(const QByteArray &path);

// A directory entry's name as text, or nothing when its bytes are not valid UTF-8: such a name
// cannot round-trip through a QString, so a path built from it would name another file.
std::optional<QString> DecodeEntryName(const char *bytes);

// True for the entries "." and "..".
bool IsDotOrDotDot(const char *bytes);

} // namespace lettrova::native
