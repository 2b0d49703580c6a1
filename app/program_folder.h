#pragma once

#include <QString>

namespace lettrova {

// The folder that holds what comes with the program: the sample folder, the pointer files and
// the skin. For an installed program it is the data folder (PREFIX/share/lettrova), found from
// the executable's own folder through the relative path fixed when the build was configured, so
// an installation that was moved or unpacked elsewhere still finds its data. When that folder
// does not exist (the build tree), it is the executable's folder itself (build/bin).
QString ProgramFolder();

// The same rule for an executable in `executableFolder`; a path without a trailing "/".
QString ProgramFolderFor(const QString &executableFolder);

} // namespace lettrova
