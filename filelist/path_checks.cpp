#include "filelist/path_checks.h"

#include "folders/native_names.h"

#include <sys/stat.h>

namespace lettrova {

bool IsUnreadablePath(const QString &path) {
    if (path.isEmpty()) {
        return true;
    }
    const QByteArray native = native::PathBytes(path);
    // A name that the file system cannot hold (a NUL inside) cannot be resolved either.
    if (native.contains('\0')) {
        return true;
    }
    struct stat status {};
    return ::lstat(native.constData(), &status) != 0;
}

} // namespace lettrova
