#pragma once

#include <QString>

namespace lettrova {

// Cleans a path that an adder built by joining a folder and a name: "//" becomes "/" in one
// pass over non-overlapping pairs ("a///b" gives "a//b"), and a leading run of separators
// becomes exactly one ("//home//a" gives "/home/a"). Never fails.
QString NormalizeBackslashes(const QString &path);

} // namespace lettrova
