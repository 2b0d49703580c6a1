// Times "Add All File(s) In Folder" in the real window (offscreen, scripted answers "*" and the
// folder) over a tree of 100,000 files in 5,000 folders, including the list append, next to
// `find DIR -type f` and `lettrova-cli -n` on the same tree. Prints medians and ratios; the window
// aims at no more than 5 times find, the command line at no more than 3 times.
//
//   lettrova-window-scan-bench [--runs R]
#include "app/pending_events.h"
#include "filelist/file_list_model.h"
#include "scripted_dialogs.h"
#include "ui/form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace lettrova;

namespace {

constexpr int kGroups = 50;         // each with 99 sub-folders: 5,000 folders
constexpr int kFilesPerFolder = 20; // 100,000 files

void MakeTree(const QString &top) {
    for (int group = 0; group < kGroups; ++group) {
        const QString first =
            QStringLiteral("%1/group%2").arg(top).arg(group, 2, 10, QLatin1Char('0'));
        QStringList folders{first};
        for (int part = 0; part < 99; ++part) {
            folders << QStringLiteral("%1/part%2").arg(first).arg(part, 2, 10, QLatin1Char('0'));
        }
        for (const QString &folder : folders) {
            QDir().mkpath(folder);
            for (int file = 0; file < kFilesPerFolder; ++file) {
                QFile out(
                    QStringLiteral("%1/file%2.txt").arg(folder).arg(file, 2, 10, QLatin1Char('0')));
                if (!out.open(QIODevice::WriteOnly) || out.write("x\n") != 2) {
                    qFatal("cannot write the tree");
                }
            }
        }
    }
}

double Median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values[values.size() / 2];
}

// Seconds of one "Add All" with "*"; -1 when the list did not get every file.
double TimeAddAll(const QString &tree, int expected) {
    ScriptedDialogs dialogs;
    Form1 window(dialogs);
    dialogs.inputAnswers.enqueue(QStringLiteral("*"));
    dialogs.folderAnswers.enqueue(tree);
    QElapsedTimer timer;
    timer.start();
    window.findChild<QPushButton *>(QStringLiteral("PushButton3"))->click();
    QCoreApplication::processEvents(); // the list view catches up with the appended rows
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return window.fileList().ItemCount() == expected ? seconds : -1.0;
}

// Whether a program lists exactly `expectedLines` lines (checked once, outside the timing).
bool ListsLines(const QString &program, const QStringList &arguments, int expectedLines) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    const int lines = static_cast<int>(process.readAllStandardOutput().count('\n'));
    return process.exitCode() == 0 && lines == expectedLines;
}

// Seconds of one run of a program with its listing sent to /dev/null, as a shell would.
double TimeProgram(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return process.exitCode() == 0 ? seconds : -1.0;
}

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir work;
    qputenv("HOME", work.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (work.path() + "/.config").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.path() + "/.config");
    int runs = 5;
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--runs")) {
        runs = std::max(1, args[2].toInt());
    }
    const QString tree = work.path() + "/tree";
    MakeTree(tree);
    const int expected = kGroups * 100 * kFilesPerFolder;

    auto measure = [&](const char *label, auto &&once) {
        once(); // warm the caches
        QList<double> times;
        for (int run = 0; run < runs; ++run) {
            const double seconds = once();
            if (seconds < 0) {
                std::printf("%-28s failed\n", label);
                return 0.0;
            }
            times << seconds;
        }
        const double median = Median(times);
        std::printf("%-28s %8.1f ms\n", label, median * 1e3);
        return median;
    };

    std::printf("%d files in %d folders, median of %d runs\n", expected, kGroups * 100, runs);
    const QString cliPath = QStringLiteral(LETTROVA_CLI_PATH);
    const QStringList findArguments{tree, "-type", "f"};
    const QStringList cliArguments{"-n", "-o", work.path(), tree};
    if (!ListsLines(QStringLiteral("find"), findArguments, expected) ||
        !ListsLines(cliPath, cliArguments, expected)) {
        std::printf("find or lettrova-cli -n did not list every file\n");
        return 1;
    }
    const double find =
        measure("find -type f", [&] { return TimeProgram(QStringLiteral("find"), findArguments); });
    const double cli =
        measure("lettrova-cli -n", [&] { return TimeProgram(cliPath, cliArguments); });
    const double window = measure("window Add All (*)", [&] { return TimeAddAll(tree, expected); });
    if (find > 0) {
        std::printf("lettrova-cli -n / find  %6.2fx  (target <= 3x)\n", cli / find);
        std::printf("window Add All / find   %6.2fx  (target <= 5x)\n", window / find);
    }
    return 0;
}
