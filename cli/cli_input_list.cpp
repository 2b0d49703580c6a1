/*
 * Turns command-line path arguments into the list of items a run converts, and reads such
 * arguments from a file or from standard input. Plain files, and paths that cannot be resolved, go
 * in as given with no relative name. Each folder is scanned for files matching the folder pattern;
 * the files are filtered by the include and exclude rules on the path below the folder and
 * recorded with that relative path. Scan failures and skipped items add to the returned count.
 */
#include "cli/cli_input_list.h"

#include "app/failure.h"
#include "batch/batch_run.h"
#include "batch/path_names.h"
#include "cli/console_output.h"
#include "cli/path_glob.h"
#include "cli/raw_paths.h"
#include "cli/skipped_items.h"
#include "engine/descriptor_io.h"
#include "engine/file_system.h"
#include "folders/path_tools.h"
#include "folders/tree_files.h"

#include <QScopeGuard>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace lettrova::cli {
namespace {

// Prints the scan's failures with the folder argument they came from.
class ScanReporter : public ErrorReporter {
public:
    QByteArray folder;
    int failures = 0;
    // Counts each failure for the total and prints it with the folder argument set before the
    // scan.
    void reportFailure(const QString &, const QString &description, int) override {
        ++failures;
        WriteErrorLine(folder, description);
    }
};

// The path below the folder: the scan joins "folder/" and the rest, cleaning doubled "/".
QString RelativeTo(const QString &folder, const QString &file) {
    // Tries the plain prefix and then its backslash-normalised form, e.g. folder "docs" and file
    // "docs//a/b.txt" give "a/b.txt"; if neither matches, only the file name is kept.
    for (const QString &prefix :
         {folder + QLatin1Char('/'), NormalizeBackslashes(folder + QLatin1Char('/'))}) {
        if (file.startsWith(prefix)) {
            QString rest = file.mid(prefix.size());
            while (rest.startsWith(QLatin1Char('/'))) {
                rest.remove(0, 1);
            }
            return rest;
        }
    }
    return FileNameOfPath(file);
}

} // namespace

int BuildInputList(const QByteArrayList &paths, const ListRules &rules,
                   std::vector<CliItem> &list) {
    ScanReporter reporter;
    int skipped = 0;
    for (const QByteArray &path : paths) {
        QString enginePath;
        try {
            enginePath = EngineInputPath(path);
        } catch (const Failure &) {
            list.push_back({path, {}}); // missing: the run reports it
            continue;
        }
        if (!IsFolder(enginePath)) {
            list.push_back({path, {}});
            continue;
        }
        reporter.folder = path;
        // A folder argument that is not UTF-8 is scanned through its handle; its files are
        // named with the argument's own bytes again.
        QSet<QByteArray> found;
        AppendTreeFiles(enginePath, rules.folderPattern, reporter, [&](const QString &file) {
            const QString relative = RelativeTo(enginePath, file);
            // Every scanned file is recorded, selected or not, so that ReportSkippedItems sees the
            // full set.
            found.insert(relative.toUtf8());
            if (!PathSelected(rules.includes, rules.excludes, relative)) {
                return;
            }
            // When the argument's bytes equal the resolved path's UTF-8, the scanned path is used;
            // otherwise the argument's own bytes are joined with the relative name.
            QByteArray input =
                path == enginePath.toUtf8() ? file.toUtf8() : path + '/' + relative.toUtf8();
            list.push_back({std::move(input), relative.toUtf8()});
        });
        skipped += ReportSkippedItems(path, rules, found);
    }
    return reporter.failures + skipped;
}

QByteArrayList ReadFileList(const QByteArray &source, bool nullSeparated) {
    const bool standardInput = source == "-";
    // "-" reads standard input, which the scope guard leaves open.
    const int fd = standardInput ? STDIN_FILENO : ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A file that cannot be opened throws a Failure with the system's error text.
        throw Failure(SystemErrorText(errno));
    }
    QByteArray bytes;
    {
        const auto closeSource = qScopeGuard([&] {
            if (!standardInput) {
                ::close(fd);
            }
        });
        char buffer[65536];
        for (qsizetype got; (got = ReadFull(fd, buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, got);
        }
    }
    QByteArrayList records;
    // Splits on NUL or newline and drops empty records, so blank lines and a trailing separator
    // add nothing.
    for (const QByteArray &record : bytes.split(nullSeparated ? '\0' : '\n')) {
        if (!record.isEmpty()) {
            records << record;
        }
    }
    return records;
}

} // namespace lettrova::cli
