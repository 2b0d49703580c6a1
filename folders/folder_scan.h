#pragma once

#include "app/error_report.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace lettrova {

// File attribute values, read on POSIX as: read-only when the user cannot write it, hidden when
// the name begins with ".", directory, archive for every regular file, reparse point for a
// symbolic link. System is never set.
namespace attribute {
inline constexpr int kReadOnly = 1;
inline constexpr int kHidden = 2;
inline constexpr int kSystem = 4;
inline constexpr int kDirectory = 16;
inline constexpr int kArchive = 32;
inline constexpr int kReparsePoint = 1024;
} // namespace attribute

// Failure kinds of a listing: permission denied and path not found.
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathNotFound = 76;

// The attribute value of a path. Throws Failure when its status cannot be read.
int FileAttributes(const QString &path);

// True for an existing regular file (a link to one counts) whose status can be read. Opens
// nothing that could block.
bool IsOpenableFile(const QString &path);

// True when a character is below 32, from 127 to 159, "?" or U+FFFD.
bool HasBadCharacters(const QString &name);

// "*" any run, "?" one character, letter case ignored; "*.*" matches every name.
bool WildcardMatches(const QString &pattern, const QString &name);

// The names of the regular files directly in `folder` (with or without a trailing "/") that
// match `pattern`, in the order the directory returns them. Hidden files included.
QStringList GetFolderFiles(const QString &folder, const QString &pattern);

// Extends `folders` (each entry ending in "/") in place with every folder below its entries,
// breadth first, with the name, length and attribute rules of the scan. Failures that are not
// a listing's permission-denied or not-found go to `reporter` with the scan's location.
void GetSubDirectories2016(QStringList &folders, bool recurse, ErrorReporter &reporter);

// The files that "Add All File(s) In Folder" and a dropped folder add for `folder`: the folder
// and every folder the scan finds, each folder's names matching `pattern`, minus names starting
// with "~", files that do not open, and files whose attribute value is exactly 34. Each path is
// cleaned with NormalizeBackslashes and handed to `append` in order.
void AppendTreeFiles(const QString &folder, const QString &pattern, ErrorReporter &reporter,
                     const std::function<void(const QString &)> &append);

// The same for "Add All File(s) In Folder": a failure in one of its steps (116 to 134) is
// reported through `steps` with that step's number and the procedure goes on; the scan itself
// reports through `reporter` with its own location.
void AppendTreeFiles(const QString &folder, const QString &pattern, ErrorReporter &reporter,
                     GuardedProcedure &steps, const std::function<void(const QString &)> &append);

} // namespace lettrova
