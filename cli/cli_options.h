#pragma once

#include "engine/case_modes.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace lettrova::cli {

struct CliOptions {
    CaseMode mode = CaseMode::Upper;
    QString outputFolder;
    QString folderPattern; // the pattern that lists a folder argument's files
    bool dryRun = false;
    bool quiet = false;
    // The path arguments as the system gave them, byte for byte.
    QByteArrayList paths;

    bool inPlace = false;
    QByteArray backupSuffix; // empty: no backup
    bool keepTree = false;
    bool keepFormat = false;
    bool filter = false; // "-" as the only path: standard input to standard output
    bool diff = false;
    bool nullSeparated = false;
    bool hasFilesFrom = false;
    QByteArray filesFrom; // "-" for standard input
    QStringList includes;
    QStringList excludes;
    bool convertBinary = false;
    int jobs = 0; // 0: one per processor
    bool preserveTimes = false;
    QString encoding; // --encoding: the legacy code page (empty: the locale's)
    QString locale;   // --locale: instead of the environment's (empty: LC_ALL, LC_CTYPE, LANG)
};

// Reads the command line. `rawArguments` are the program's arguments as bytes (argv), which
// the path arguments keep exactly. Help and version are printed here and end the program with
// status 0; a usage error returns false with `error` set. The text language (--encoding,
// --locale) is set for the engine here, so an unknown code page is a usage error too.
bool ParseCliOptions(const QByteArrayList &rawArguments, CliOptions &options, QString &error);

} // namespace lettrova::cli
