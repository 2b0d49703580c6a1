#pragma once

#include <QByteArray>

namespace lettrova::cli {

// A unified diff ("--- OLD", "+++ NEW", hunks with `context` lines of context) from the old
// bytes to the new, split into lines at LF; empty when they are equal. A case change keeps the
// number of lines, so lines are paired by position and only added or removed at the end.
QByteArray UnifiedDiff(const QByteArray &oldName, const QByteArray &newName,
                       const QByteArray &oldBytes, const QByteArray &newBytes, int context = 3);

} // namespace lettrova::cli
