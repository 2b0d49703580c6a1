#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace lettrova {

// The local path that a dropped address names, or nothing when it names none: only "file"
// addresses without a host or with the host "localhost" are local. The percent-escapes give the
// name's bytes exactly; bytes that are not UTF-8 are carried as native::PathText does.
std::optional<QString> DroppedLocalPath(const QUrl &url);

// True when every address of a drop names a local path (and there is at least one): anything
// else is refused as a whole, like plain text.
bool AreAllLocalPaths(const QList<QUrl> &urls);

} // namespace lettrova
