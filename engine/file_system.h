#pragma once

#include <QString>

namespace lettrova {

// Questions about paths on disk. Each reads only a status (stat or lstat), so nothing blocks on
// a FIFO or device, and none ever fails: a status that cannot be read answers the question.

// True when the path's status (and so its modification time) can be read.
bool FileExists(const QString &path);

// True when the path names a folder (a link to one counts); false for anything else, and
// false when its status cannot be read.
bool IsFolder(const QString &path);

// True for an existing regular file (a link to one counts) whose status can be read.
bool IsOpenableFile(const QString &path);

// True when the status of `path` itself (a link is not followed) cannot be read for any reason:
// a missing file, a name the file system cannot resolve, the empty text.
bool IsUnreadablePath(const QString &path);

} // namespace lettrova
