#include "cli/cli_input_list.h"

#include "batch/batch_run.h"
#include "cli/console_output.h"
#include "folders/folder_scan.h"

namespace lettrova::cli {
namespace {

// Prints the scan's failures with the folder argument they came from.
class ScanReporter : public ErrorReporter {
public:
    QString folder;
    int failures = 0;
    void reportFailure(const QString &, const QString &description, int) override {
        ++failures;
        WriteError(folder + QStringLiteral(": ") + description);
    }
};

} // namespace

int BuildInputList(const QStringList &paths, const QString &folderPattern, QStringList &list) {
    ScanReporter reporter;
    for (const QString &path : paths) {
        if (IsFolder(path)) {
            reporter.folder = path;
            AppendTreeFiles(path, folderPattern, reporter,
                            [&list](const QString &file) { list.append(file); });
        } else {
            list.append(path);
        }
    }
    return reporter.failures;
}

} // namespace lettrova::cli
