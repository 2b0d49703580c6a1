#include "app/build_config.h"
#include "batch/batch_converter.h"
#include "batch/case_mode_texts.h"
#include "cli/cli_batch_view.h"
#include "cli/cli_input_list.h"
#include "cli/cli_options.h"
#include "cli/console_output.h"

#include <QCoreApplication>

#include <cstdio>

#include <unistd.h>

using namespace lettrova;

namespace {

enum ExitStatus { kAllConverted = 0, kSomeFailed = 1, kNothingRun = 2 };

void PrintPlannedConversion(CaseMode, const QString &inputPath, const QString &outputPath) {
    cli::Write(stdout, inputPath);
    std::fputc('\t', stdout);
    cli::Write(stdout, outputPath);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char *argv[]) {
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

    // A dry run's listing on the terminal would be torn by a progress line between its lines.
    const bool showProgress = !options.quiet && !options.dryRun && ::isatty(STDERR_FILENO) == 1;
    cli::CliBatchView view(std::move(list), options.outputFolder, CaseModeText(options.mode),
                           showProgress);
    const BatchResult result =
        options.dryRun ? RunBatch(view, PrintPlannedConversion) : RunBatch(view);
    std::fflush(stdout);
    if (result.outcome != BatchOutcome::Done) {
        return kNothingRun;
    }
    return result.filesFailed > 0 || scanFailures > 0 ? kSomeFailed : kAllConverted;
}
