#include "batch/path_names.h"

namespace lettrova {

QString FileNameOfPath(const QString &path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace lettrova
