#include "engine/file_system.h"

#include "engine/native_names.h"

#include <sys/stat.h>

namespace lettrova {

bool FileExists(const QString &path) {
    struct stat status;
    return stat(native::PathBytes(path).constData(), &status) == 0;
}

bool IsFolder(const QString &path) {
    if (path.isEmpty()) {
        return false;
    }
    struct stat status {};
    // stat, not lstat: a link to a folder is a folder to everyone who opens the path.
    return ::stat(native::PathBytes(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsOpenableFile(const QString &path) {
    if (path.isEmpty()) {
        return false;
    }
    // stat answers from the inode alone: a FIFO or device is never opened, so nothing blocks.
    struct stat status {};
    return ::stat(native::PathBytes(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsUnreadablePath(const QString &path) {
    if (path.isEmpty()) {
        return true;
    }
    const QByteArray bytes = native::PathBytes(path);
    // A name that the file system cannot hold (a NUL inside) cannot be resolved either.
    if (bytes.contains('\0')) {
        return true;
    }
    struct stat status {};
    return ::lstat(bytes.constData(), &status) != 0;
}

} // namespace lettrova
