#pragma once

#include "engine/case_modes.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace lettrova::cli {

// How every file of a run is converted.
struct JobSettings {
    CaseMode mode = CaseMode::Upper;
    bool keepFormat = false;
    bool convertBinary = false;
    QByteArray backupSuffix; // with in-place runs; empty: no backup
    bool preserveTimes = false;
};

enum class JobResult { Converted, SkippedBinary };

// The binary-file rule: a NUL byte in the first 8,000 bytes of a file that is not UTF-16.
bool LooksBinary(const QByteArray &head);

// Converts `input` into `output` (the same path for an in-place run), backing the old content
// up first when asked. `onOutputPath` hears the path the engine writes (for failures that the
// run's group of replaced outputs reports later). Throws Failure; the output is then untouched.
JobResult ConvertOneFile(const QByteArray &input, const QByteArray &output,
                         const JobSettings &settings,
                         const std::function<void(const QString &)> &onOutputPath = {});

// What converting the file would write, whole, by the engine's rules. Throws Failure.
QByteArray ConvertedBytesOf(const QByteArray &fileBytes, const JobSettings &settings);

// The whole content of a file. Throws Failure.
QByteArray ReadWholeFile(const QByteArray &path);

// The first bytes of a regular file, or nothing for anything else (which the engine refuses
// on its own). Throws Failure when it cannot be opened.
QByteArray ReadFileHead(const QByteArray &path, qsizetype size);

} // namespace lettrova::cli
