#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <vector>

namespace lettrova::cli {

// One file of the run: its path as bytes, exactly as given or found, and for a file found
// under a folder argument its path below that folder.
struct CliItem {
    QByteArray input;
    QByteArray relative; // empty for a file argument
};

struct ListRules {
    QString folderPattern;
    QStringList includes;
    QStringList excludes;
};

// The run's list from the path arguments, in order: a folder adds the files of its tree as a
// dropped folder does (or as "Add All File(s) In Folder" with `folderPattern`), kept or left
// out by the include and exclude globs; anything else joins exactly as given. Every scan
// failure and every item the scan leaves out is printed on standard error. Returns their number.
int BuildInputList(const QByteArrayList &paths, const ListRules &rules, std::vector<CliItem> &list);

// The records of --files-from: lines, or NUL-separated with `nullSeparated`; empty records are
// dropped. Throws Failure when the file cannot be read.
QByteArrayList ReadFileList(const QByteArray &source, bool nullSeparated);

} // namespace lettrova::cli
