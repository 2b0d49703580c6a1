#pragma once

#include "engine/case_modes.h"

#include <QString>
#include <QStringList>

namespace lettrova::cli {

struct CliOptions {
    CaseMode mode = CaseMode::Upper;
    QString outputFolder;
    QString folderPattern; // the pattern that lists a folder argument's files
    bool dryRun = false;
    bool quiet = false;
    QStringList paths;
    QString encoding; // --encoding: the legacy code page (empty: the locale's)
    QString locale;   // --locale: instead of the environment's (empty: LC_ALL, LC_CTYPE, LANG)
};

// Reads the command line. Help and version are printed here and end the program with status 0;
// a usage error returns false with `error` set. The text language (--encoding, --locale) is
// set for the engine here, so an unknown code page is a usage error too.
bool ParseCliOptions(const QStringList &arguments, CliOptions &options, QString &error);

} // namespace lettrova::cli
