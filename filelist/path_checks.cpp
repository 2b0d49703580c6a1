#include "filelist/path_checks.h"

#include "folders/native_names.h"

#include <sys/stat.h>

namespace lettrova {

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
