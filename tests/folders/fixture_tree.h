#pragma once

// Small helpers that build fixture trees in a temporary folder for the folder scan's tests.

#include "app/error_report.h"
#include "recording_reporter.h"
#include "test_files.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixture {

using lettrova::testing::WriteBytes;

inline bool MakeFolder(const QString &path) {
    return ::mkdir(QFile::encodeName(path).constData(), 0755) == 0;
}

inline bool MakeLink(const QString &target, const QString &link) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) ==
           0;
}

inline bool MakeFifo(const QString &path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

// The names in a folder in the order the directory returns them, "." and ".." left out;
// `folders` picks the sub-folders (links not followed), otherwise the regular files.
inline QStringList ListingOrder(const QString &folder, bool folders) {
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QString::fromUtf8(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            continue;
        }
        struct stat status {};
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        if (::lstat(path.constData(), &status) == 0 &&
            (folders ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode))) {
            names.append(name);
        }
    }
    ::closedir(dir);
    return names;
}

// Level by level, each level's folders grouped by parent in the order of the level above, each
// parent's sub-folders in listing order. Every path ends in "/".
inline QStringList BreadthFirstFolders(const QString &top) {
    QStringList result{top};
    QStringList level{top};
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString &folder : level) {
            for (const QString &name : ListingOrder(folder, true)) {
                next.append(folder + name + QLatin1Char('/'));
            }
        }
        result += next;
        level = next;
    }
    return result;
}

using lettrova::testing::RecordingReporter;

} // namespace fixture
