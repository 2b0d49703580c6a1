#pragma once

#include "engine/directory_reader.h"
#include "folders/listed_folders.h"

#include <QString>
#include <QStringList>

namespace lettrova {

// The names of the regular files directly in `folder` (with or without a trailing "/") that
// match `pattern`, in the order the directory returns them. Hidden files included.
QStringList GetFolderFiles(const QString &folder, const QString &pattern);

// GetFolderFiles(folder.path, pattern) from the kept names when the folder was listed, which
// the folder then no longer holds (a big tree's names are not all kept twice); otherwise from a
// fresh listing (which throws as GetFolderFiles does).
QStringList TakeFolderFiles(ListedFolder &folder, const QString &pattern);

namespace native {

// Whether the folder open in `reader` may be searched, so its entries' status can be read.
bool IsSearchable(const DirectoryReader &reader);

} // namespace native

} // namespace lettrova
