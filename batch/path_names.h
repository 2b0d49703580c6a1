#pragma once

#include <QString>

namespace lettrova {

// Everything after the last "/"; the whole path without one; "" when it ends in "/".
QString FileNameOfPath(const QString &path);

} // namespace lettrova
