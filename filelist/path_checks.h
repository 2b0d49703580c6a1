#pragma once

#include <QString>

namespace lettrova {

// True when the status of `path` itself (a link is not followed) cannot be read for any reason:
// a missing file, a name the file system cannot resolve, the empty text. Changes nothing.
bool IsUnreadablePath(const QString &path);

} // namespace lettrova
