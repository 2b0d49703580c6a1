// Times the Start button of the real window (offscreen, scripted dialogs) over many small files
// and puts it next to the command line and a Python loop doing the same work on the same files.
// Prints medians and ratios; the window aims at no more than 1.5 times the command line.
//
//   lettrova-window-bench [--files N] [--size BYTES] [--runs R] [--cli PATH]
#include "app/pending_events.h"
#include "filelist/file_list_model.h"
#include "scripted_dialogs.h"
#include "ui/form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace lettrova;

namespace {

// Defaults are 20,000 files of 4,096 bytes and 3 runs; the command-line path comes from the
// LETTROVA_CLI_PATH build definition.
struct Options {
    int files = 20000;
    int size = 4096;
    int runs = 3;
    QString cli = QStringLiteral(LETTROVA_CLI_PATH);
};

Options ParseOptions(const QStringList &args) {
    Options options;
    // Arguments are read as flag and value pairs after the program name; an unknown flag skips its
    // value too, a lone trailing flag is ignored, and a non-numeric value gives 0.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--files") {
            options.files = args[i + 1].toInt();
        } else if (args[i] == "--size") {
            options.size = args[i + 1].toInt();
        } else if (args[i] == "--runs") {
            options.runs = args[i + 1].toInt();
        } else if (args[i] == "--cli") {
            options.cli = args[i + 1];
        }
    }
    return options;
}

double Median(QList<double> values) {
    std::sort(values.begin(), values.end());
    // Takes the upper middle after sorting, e.g. the second of 3 runs; an empty list gives 0.0.
    return values.isEmpty() ? 0.0 : values[values.size() / 2];
}

void MakeInputs(const QString &folder, const Options &options) {
    QDir().mkpath(folder);
    QByteArray content;
    const QByteArray words = "The quick brown Fox jumps over the lazy dog. ";
    // The 45-byte sentence is repeated and then cut to exactly the requested size, e.g. 100 bytes:
    // 45, 90, 135, then truncated to 100.
    while (content.size() < options.size) {
        content += words;
    }
    content.truncate(options.size);
    for (int i = 0; i < options.files; ++i) {
        // Numbers are zero-padded to six digits, e.g. f000042.txt, so name order matches numeric
        // order up to 999,999 files.
        QFile file(QStringLiteral("%1/f%2.txt").arg(folder).arg(i, 6, 10, QLatin1Char('0')));
        // Any file that cannot be opened or fully written aborts the benchmark.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            qFatal("cannot write the input files");
        }
    }
}

qsizetype CountFiles(const QString &folder) {
    return QDir(folder).entryList(QDir::Files).size();
}

void EmptyFolder(const QString &folder) {
    // Removes the whole folder and recreates it empty, so the file count after a run sees only
    // that run's outputs.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

// One run of the Start button; nullopt when it did not end with "Done." and no failure.
std::optional<double> TimeWindowRun(const QStringList &inputs, const QString &output) {
    ScriptedDialogs dialogs;
    Form1 window(dialogs);
    // The output folder is typed into the line edit named Text1, as a user would.
    window.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(output);
    for (const QString &path : inputs) {
        window.fileList().AppendPath(path);
    }
    // Dialog calls made while filling the list are dropped, so the check below sees only what the
    // Start click produced.
    dialogs.calls.clear();
    QElapsedTimer timer;
    timer.start();
    window.findChild<QPushButton *>(QStringLiteral("PushButton2"))->click();
    // The timer stops when click() returns, so the measured time covers all the work the click
    // does synchronously.
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // A run counts only if it showed exactly one message, "Done.", and reported no error.
    if (dialogs.texts(ScriptedDialogs::Kind::Message) != QStringList{QStringLiteral("Done.")} ||
        !dialogs.texts(ScriptedDialogs::Kind::ErrorReport).isEmpty()) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<double> TimeProcess(const QString &program, const QStringList &arguments) {
    QProcess process;
    // The child's standard error is forwarded to ours; its standard output is not shown.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // Waits with no time limit; a crash or a non-zero exit gives nullopt.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Reads each input as UTF-8, upper-cases it, adds CRLF and writes it under the same name in the
// output folder.
const char *kPythonLoop = R"(import os, sys
src, dst = sys.argv[1], sys.argv[2]
for name in os.listdir(src):
    with open(os.path.join(src, name), 'rb') as f:
        text = f.read().decode('utf-8')
    with open(os.path.join(dst, name), 'wb') as f:
        f.write(text.upper().encode('utf-8') + b'\r\n')
)";

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir work;
    // The window reads and writes settings and looks for a desktop folder: all of it stays here.
    qputenv("HOME", work.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (work.path() + "/.config").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Points user-scope INI settings into the temporary folder as well, next to the HOME and
    // XDG_CONFIG_HOME overrides.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.path() + "/.config");
    const Options options = ParseOptions(app.arguments());
    const QString input = work.path() + "/in";
    const QString output = work.path() + "/out";
    MakeInputs(input, options);
    QStringList inputs;
    // The full input paths, sorted by name, are appended to the window's list in every run.
    for (const QString &name : QDir(input).entryList(QDir::Files, QDir::Name)) {
        inputs << input + "/" + name;
    }
    std::printf("%d files of %d bytes, median of %d runs\n", options.files, options.size,
                options.runs);

    // Each run starts from an empty output folder; a run that fails or leaves a different number
    // of outputs stops this label and returns 0, which later suppresses its ratios.
    auto measure = [&](const char *label, auto &&once) -> double {
        QList<double> times;
        for (int run = 0; run < options.runs; ++run) {
            EmptyFolder(output);
            const std::optional<double> seconds = once();
            if (!seconds || CountFiles(output) != options.files) {
                std::printf("%-22s failed or incomplete (%lld of %d outputs)\n", label,
                            static_cast<long long>(CountFiles(output)), options.files);
                return 0.0;
            }
            times << *seconds;
        }
        const double median = Median(times);
        std::printf("%-22s %8.3f s  %8.1f us/file\n", label, median,
                    median * 1e6 / static_cast<double>(options.files));
        return median;
    };

    const double window =
        measure("window (PushButton2)", [&] { return TimeWindowRun(inputs, output); });
    // The command line is timed only if its binary exists at the configured path.
    const double cli =
        QFile::exists(options.cli)
            ? measure("lettrova-cli -q",
                      [&] {
                          return TimeProcess(options.cli, {"-q", "-o", output, input});
                      })
            : 0.0;
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // The Python loop runs only if python3 is found on the search path.
    const double pythonLoop = python.isEmpty() ? 0.0 : measure("python3 loop (upper)", [&] {
        return TimeProcess(python, {"-c", QString::fromLatin1(kPythonLoop), input, output});
    });

    // Ratios are printed only when both sides were measured, since a failed or skipped measurement
    // is 0.
    if (window > 0 && cli > 0) {
        std::printf("window / cli      %6.2fx  (target <= 1.50x)\n", window / cli);
    }
    if (window > 0 && pythonLoop > 0) {
        std::printf("window / python   %6.2fx\n", window / pythonLoop);
    }
    return 0;
}
