#include "app/build_config.h"
#include "batch/batch_converter.h"
#include "batch/case_mode_texts.h"
#include "cli/cli_batch_view.h"
#include "cli/cli_input_list.h"
#include "cli/cli_options.h"
#include "cli/console_output.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <string>

#include <unistd.h>

using namespace lettrova;

namespace {

enum ExitStatus { kAllConverted = 0, kSomeFailed = 1, kNothingRun = 2 };

// Sets `bytes` to the text's UTF-8 bytes, reusing its room. Most paths are ASCII and are copied
// unit by unit; any other text takes QString's own conversion.
void SetUtf8(std::string &bytes, const QString &text) {
    bytes.clear();
    for (const QChar unit : text) {
        if (unit.unicode() >= 0x80) {
            const QByteArray converted = text.toUtf8();
            bytes.assign(converted.constData(), static_cast<size_t>(converted.size()));
            return;
        }
        bytes.push_back(static_cast<char>(unit.unicode()));
    }
}

// The dry run lists what a run would write, in run order, without the run's progress: the
// same two checks first, then one line per file with the output path the run would form.
BatchOutcome PrintDryRun(const QStringList &list, const QString &outputFolder, int &failed) {
    if (list.isEmpty()) {
        cli::Write(stderr, kNoFilesMessage + QLatin1Char('\n'));
        return BatchOutcome::NoFiles;
    }
    if (!IsFolder(outputFolder)) {
        cli::Write(stderr, kNoFolderMessage + QLatin1Char('\n'));
        return BatchOutcome::NoFolder;
    }
    // File names are UTF-8 on this platform. The output path is the output folder's bytes and
    // the file name's, which are the path's bytes after its last "/" (FileNameOfPath): "/" is one
    // byte in UTF-8 and never part of another character. Each line goes out in pieces into
    // standard output's own buffer.
    const QByteArray outputPrefix = (outputFolder + QLatin1Char('/')).toUtf8();
    const auto put = [](const char *bytes, size_t size) { std::fwrite(bytes, 1, size, stdout); };
    std::string path;
    for (const QString &input : list) {
        if (input.isEmpty()) {
            cli::WriteError(input + QStringLiteral(": ") + kEmptyItemDescription);
            ++failed;
            continue;
        }
        SetUtf8(path, input);
        const size_t nameStart = path.rfind('/') + 1; // 0 when there is no "/"
        put(path.data(), path.size());
        std::fputc('\t', stdout);
        put(outputPrefix.constData(), static_cast<size_t>(outputPrefix.size()));
        put(path.data() + nameStart, path.size() - nameStart);
        std::fputc('\n', stdout);
    }
    return BatchOutcome::Done;
}

} // namespace

int main(int argc, char *argv[]) {
    // A file-size limit fails the one write that passes it ("File too large"), not the run.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(cli::kProgramName);
    QCoreApplication::setApplicationVersion(QString::fromUtf8(build::kVersion));

    cli::CliOptions options;
    QString usageError;
    if (!cli::ParseCliOptions(QCoreApplication::arguments(), options, usageError)) {
        cli::WriteError(usageError);
        cli::Write(stderr, QStringLiteral("Try '%1 --help'.\n").arg(cli::kProgramName));
        return kNothingRun;
    }

    QStringList list;
    const int scanFailures = cli::BuildInputList(options.paths, options.folderPattern, list);

    BatchResult result;
    if (options.dryRun) {
        result.outcome = PrintDryRun(list, options.outputFolder, result.filesFailed);
    } else {
        const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
        cli::CliBatchView view(std::move(list), options.outputFolder, CaseModeText(options.mode),
                               showProgress);
        result = RunBatch(view);
    }
    std::fflush(stdout);
    if (result.outcome != BatchOutcome::Done) {
        return kNothingRun;
    }
    return result.filesFailed > 0 || scanFailures > 0 ? kSomeFailed : kAllConverted;
}
