// Runs the tree expansion in a process of its own, so that tests can drop privileges or lower
// the open-file limit for it alone. Prints each added path as "FILE <path>" and each reported
// failure as "REPORT <step> <description> | <location>", in the order they happen.
//
//   folder_scan_child [--nofile N] [--guarded] FOLDER PATTERN

#include "app/error_report.h"
#include "folders/tree_files.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <sys/resource.h>

using namespace lettrova;

namespace {

void PrintLine(const QString &line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

struct PrintingReporter : ErrorReporter {
    void reportFailure(const QString &location, const QString &description, int step) override {
        PrintLine(QStringLiteral("REPORT %1 %2 | %3").arg(step).arg(description, location));
    }
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    bool guarded = false;
    while (!arguments.isEmpty() && arguments.front().startsWith(QLatin1String("--"))) {
        const QString option = arguments.takeFirst();
        if (option == QLatin1String("--guarded")) {
            guarded = true;
        } else if (option == QLatin1String("--nofile") && !arguments.isEmpty()) {
            const rlim_t limit = arguments.takeFirst().toULong();
            const rlimit value{limit, limit};
            if (setrlimit(RLIMIT_NOFILE, &value) != 0) {
                std::perror("setrlimit");
                return 3;
            }
        }
    }
    if (arguments.size() != 2) {
        std::fputs("usage: folder_scan_child [--nofile N] [--guarded] FOLDER PATTERN\n", stderr);
        return 2;
    }
    PrintingReporter reporter;
    const auto print = [](const QString &path) { PrintLine(QStringLiteral("FILE ") + path); };
    if (guarded) {
        GuardedProcedure steps(reporter, location::kAddAll);
        AppendTreeFiles(arguments[0], arguments[1], reporter, steps, print);
    } else {
        AppendTreeFiles(arguments[0], arguments[1], reporter, print);
    }
    return 0;
}
