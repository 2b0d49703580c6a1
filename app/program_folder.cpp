#include "app/program_folder.h"

#include "app/build_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lettrova {

QString ProgramFolderFor(const QString &executableFolder) {
    const QString installed = QDir::cleanPath(executableFolder + QLatin1Char('/') +
                                              QString::fromUtf8(build::kDataFolderFromPrograms));
    return QFileInfo(installed).isDir() ? installed : executableFolder;
}

QString ProgramFolder() {
    return ProgramFolderFor(QCoreApplication::applicationDirPath());
}

} // namespace lettrova
