#pragma once

#include "app/error_report.h"

#include <QString>
#include <QStringList>

namespace lettrova::cli {

// The run's list from the path arguments, in order: a folder adds the files of its tree as a
// dropped folder does (or as "Add All File(s) In Folder" with `folderPattern`), anything else
// joins exactly as given. Returns the number of scan failures, each printed.
int BuildInputList(const QStringList &paths, const QString &folderPattern, QStringList &list);

} // namespace lettrova::cli
