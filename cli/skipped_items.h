#pragma once

#include "cli/cli_input_list.h"

#include <QByteArray>
#include <QSet>

namespace lettrova::cli {

// Walks a folder argument's tree as it is on disk and prints one warning,
// "lettrova-cli: PATH: DESCRIPTION", for every item the folder scan left out although the
// extension and the globs would keep it: a folder that cannot be read or is not entered, a
// name the scan refuses, an entry that is no regular file. `found` holds the paths (below the
// folder, as UTF-8) that the scan listed. Returns the number of warnings.
int ReportSkippedItems(const QByteArray &folder, const ListRules &rules,
                       const QSet<QByteArray> &found);

} // namespace lettrova::cli
