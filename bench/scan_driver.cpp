// Prints every file that a dropped folder adds, one path a line: the folder scan alone, for
// bench/scan_bench.sh when lettrova-cli is not built.
//
//   lettrova-scan-driver FOLDER [PATTERN]

#include "app/error_report.h"
#include "folders/folder_scan.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

struct StderrReporter : lettrova::ErrorReporter {
    void reportFailure(const QString &location, const QString &description, int step) override {
        std::fprintf(stderr, "%s%d: %s\n", qPrintable(location), step, qPrintable(description));
    }
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fputs("usage: lettrova-scan-driver FOLDER [PATTERN]\n", stderr);
        return 2;
    }
    const QString pattern = arguments.size() == 3 ? arguments[2] : QStringLiteral("*.*");
    StderrReporter reporter;
    lettrova::AppendTreeFiles(arguments[1], pattern, reporter, [](const QString &path) {
        const QByteArray bytes = path.toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
        std::fputc('\n', stdout);
    });
    return 0;
}
