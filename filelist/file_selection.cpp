#include "filelist/file_selection.h"

namespace lettrova {

QString FileSelectionForm(const QStringList &paths) {
    if (paths.isEmpty()) {
        return QString();
    }
    if (paths.size() == 1) {
        return paths.front();
    }
    const QChar separator = QLatin1Char('/');
    const qsizetype folderEnd = paths.front().lastIndexOf(separator);
    QString folder = folderEnd <= 0 ? QString(separator) : paths.front().left(folderEnd);
    QString form = folder;
    for (const QString &path : paths) {
        form += QChar(u'\0');
        form += path.mid(path.lastIndexOf(separator) + 1);
    }
    return form;
}

} // namespace lettrova
