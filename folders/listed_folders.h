#pragma once

// Inside the folder scan only: a folder of the walk that also keeps its file names, so that the
// tree expansion reads every folder once.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace lettrova {

struct ListedFolder {
    ListedFolder() = default;
    explicit ListedFolder(QString folderPath) : path(std::move(folderPath)) {}

    QString path;        // ends in "/"
    bool listed = false; // true when `files` holds the folder's complete listing
    // The names GetFolderFiles would give for "*.*": regular files and links to them that can
    // be named again, in listing order.
    QStringList files;
};
using ListedFolders = QList<ListedFolder>;

} // namespace lettrova
