#include "app/build_config.h"
#include "app/error_report.h"
#include "cli/cli_input_list.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/console_output.h"
#include "cli/keep_format.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

#include <unistd.h>

using namespace lettrova;

namespace {

int RunFilter(const cli::CliOptions &options) {
    try {
        cli::FilterStream(options.mode, options.keepFormat, STDIN_FILENO, STDOUT_FILENO);
    } catch (...) {
        cli::WriteErrorLine("-", DescribeCurrentException(std::current_exception()));
        return cli::kSomeFailed;
    }
    return cli::kAllConverted;
}

} // namespace

int main(int argc, char *argv[]) {
    // A file-size limit fails the one write that passes it ("File too large"), not the run.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(cli::kProgramName);
    QCoreApplication::setApplicationVersion(QString::fromUtf8(build::kVersion));

    // The arguments as bytes: QCoreApplication::arguments() would turn a name that is not
    // UTF-8 into another one.
    QByteArrayList rawArguments;
    for (int i = 0; i < argc; ++i) {
        rawArguments << QByteArray(argv[i]);
    }
    cli::CliOptions options;
    QString usageError;
    if (!cli::ParseCliOptions(rawArguments, options, usageError)) {
        cli::WriteError(usageError);
        cli::Write(stderr, QStringLiteral("Try '%1 --help'.\n").arg(cli::kProgramName));
        return cli::kNothingRun;
    }
    if (options.filter) {
        return RunFilter(options);
    }

    QByteArrayList paths = options.paths;
    if (options.hasFilesFrom) {
        try {
            paths += cli::ReadFileList(options.filesFrom, options.nullSeparated);
        } catch (...) {
            cli::WriteErrorLine(options.filesFrom,
                                DescribeCurrentException(std::current_exception()));
            return cli::kNothingRun;
        }
    }
    std::vector<cli::CliItem> list;
    const int scanProblems = cli::BuildInputList(
        paths, {options.folderPattern, options.includes, options.excludes}, list);

    int status = cli::kAllConverted;
    if (options.dryRun) {
        status = cli::PrintDryRun(list, options);
    } else {
        const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
        status = cli::RunList(list, options, showProgress);
    }
    std::fflush(stdout);
    if (status == cli::kAllConverted && scanProblems > 0) {
        status = cli::kSomeFailed;
    }
    return status;
}
