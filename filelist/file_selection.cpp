#include "filelist/file_selection.h"

namespace lettrova {
namespace {

// The folder part of a path: "/" for a file in the root (or a bare name), else without a
// trailing "/".
QStringView FolderOf(QStringView path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringView(u"/") : path.first(slash);
}

// The deepest folder that holds every one of `paths`, compared by whole path components.
QString SharedFolder(const QStringList &paths) {
    QStringView shared = FolderOf(paths.front());
    for (const QString &path : paths) {
        const QStringView folder = FolderOf(path);
        while (shared != u"/" &&
               !(folder.startsWith(shared) && (folder.size() == shared.size() ||
                                               folder.at(shared.size()) == QLatin1Char('/')))) {
            shared = FolderOf(shared);
        }
    }
    return shared.toString();
}

} // namespace

QString FileSelectionForm(const QStringList &paths) {
    if (paths.isEmpty()) {
        return QString();
    }
    if (paths.size() == 1) {
        return paths.front();
    }
    // Names typed into the dialog can come from several folders ("sub/x.txt", or two quoted
    // full paths): each name is then its path below the folder that holds them all, so the
    // folder joined with the name gives every chosen path back.
    const QString folder = SharedFolder(paths);
    const qsizetype nameStart = folder == u"/" ? 1 : folder.size() + 1;
    QString form = folder;
    for (const QString &path : paths) {
        form += QChar(u'\0');
        form += path.mid(nameStart);
    }
    return form;
}

} // namespace lettrova
