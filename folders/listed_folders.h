#pragma once

// Inside the folder scan only: the walk that also keeps each folder's file names, so that the
// tree expansion reads every folder once.

#include "app/error_report.h"
#include "folders/directory_reader.h"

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

// GetSubDirectories2016 over `folders`, which also fills `files` of every folder it listed in
// full. A folder it did not list (one not walked, or whose listing failed) keeps `listed` false.
void GetSubDirectoriesWithFiles(ListedFolders &folders, bool recurse, ErrorReporter &reporter);

// GetFolderFiles(folder.path, pattern) from the kept names when the folder was listed, which
// the folder then no longer holds (a big tree's names are not all kept twice); otherwise from a
// fresh listing (which throws as GetFolderFiles does).
QStringList TakeFolderFiles(ListedFolder &folder, const QString &pattern);

namespace native {

// Whether the folder open in `reader` may be searched, so its entries' status can be read.
bool IsSearchable(const DirectoryReader &reader);

} // namespace native

} // namespace lettrova
