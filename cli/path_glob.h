#pragma once

#include <QString>
#include <QStringList>

namespace lettrova::cli {

// A path glob of --include and --exclude, matched against a path relative to a folder
// argument: "*" is any run within one folder name, "**" any run across folders ("**/" also
// matches no folder at all), "?" one character other than "/". Letter case counts.
bool PathGlobMatches(const QString &glob, const QString &path);

// The --include/--exclude rule: with includes, a path must match one; it must match no exclude.
bool PathSelected(const QStringList &includes, const QStringList &excludes, const QString &path);

} // namespace lettrova::cli
