#pragma once

#include "app/error_report.h"
#include "folders/listed_folders.h"

#include <QStringList>

namespace lettrova {

// Extends `folders` (each entry ending in "/") in place with every folder below its entries,
// breadth first, with the name, length and attribute rules of the scan. Failures that are not
// a listing's permission-denied or not-found go to `reporter` with the scan's location.
void GetSubDirectories2016(QStringList &folders, bool recurse, ErrorReporter &reporter);

// GetSubDirectories2016 over `folders`, which also fills `files` of every folder it listed in
// full. A folder it did not list (one not walked, or whose listing failed) keeps `listed` false.
void GetSubDirectoriesWithFiles(ListedFolders &folders, bool recurse, ErrorReporter &reporter);

} // namespace lettrova
