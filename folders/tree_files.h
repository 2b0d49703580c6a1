#pragma once

#include "app/error_report.h"

#include <QString>

#include <functional>

namespace lettrova {

// The files that "Add All File(s) In Folder" and a dropped folder add for `folder`: the folder
// and every folder the scan finds, each folder's names matching `pattern`, minus names starting
// with "~", files that do not open, and files whose attribute value is exactly hidden plus
// archive. Each path is cleaned with NormalizeBackslashes and handed to `append` in order.
void AppendTreeFiles(const QString &folder, const QString &pattern, ErrorReporter &reporter,
                     const std::function<void(const QString &)> &append);

// The same for "Add All File(s) In Folder": a failure in one of its steps (116 to 134) is
// reported through `steps` with that step's number and the procedure goes on; the scan itself
// reports through `reporter` with its own location.
void AppendTreeFiles(const QString &folder, const QString &pattern, ErrorReporter &reporter,
                     GuardedProcedure &steps, const std::function<void(const QString &)> &append);

} // namespace lettrova
