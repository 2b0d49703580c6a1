#pragma once

#include <QString>

namespace lettrova {

// File attribute values, read on POSIX as: read-only when the user cannot write it, hidden when
// the name begins with ".", directory, archive for every regular file, reparse point for a
// symbolic link. System is never set, but takes part in the values the scan does not enter.
namespace attribute {
inline constexpr int kReadOnly = 1;
inline constexpr int kHidden = 2;
inline constexpr int kSystem = 4;
inline constexpr int kDirectory = 16;
inline constexpr int kArchive = 32;
inline constexpr int kReparsePoint = 1024;
} // namespace attribute

// The attribute value of a path. Throws Failure when its status cannot be read.
int FileAttributes(const QString &path);

// True when a character is below 32, from 127 to 159, "?" or U+FFFD.
bool HasBadCharacters(const QString &name);

namespace native {

// FileAttributes without the throw: 0 and the value in `attributes`, or errno of the failure.
int ReadAttributes(const QString &path, int &attributes);

// ReadAttributes without the read-only bit, which takes an access check of its own.
int ReadAttributesBesideReadOnly(const QString &path, int &attributes);

} // namespace native

} // namespace lettrova
