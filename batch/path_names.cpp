#include "batch/batch_run.h"

#include "folders/native_names.h"

#include <QFile>

#include <sys/stat.h>

namespace lettrova {

bool IsFolder(const QString &path) {
    if (path.isEmpty()) {
        return false;
    }
    struct stat status {};
    // stat, not lstat: a link to a folder is a folder to everyone who opens the path.
    return ::stat(native::PathBytes(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QString FileNameOfPath(const QString &path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace lettrova
