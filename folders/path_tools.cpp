#include "folders/path_tools.h"

namespace lettrova {

QString NormalizeBackslashes(const QString &path) {
    const QChar separator = QLatin1Char('/');
    qsizetype start = 0;
    QString result;
    result.reserve(path.size());
    if (!path.isEmpty() && path.front() == separator) {
        while (start < path.size() && path[start] == separator) {
            ++start;
        }
        result.append(separator);
    }
    for (qsizetype i = start; i < path.size(); ++i) {
        result.append(path[i]);
        if (path[i] == separator && i + 1 < path.size() && path[i + 1] == separator) {
            ++i; // the pair becomes one separator; the scan goes on after the pair
        }
    }
    return result;
}

} // namespace lettrova
