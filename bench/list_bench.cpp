// Appends 100,000 paths one by one to a shown file list and clears it again, five times, and
// prints the medians beside the same work in a Python loop (a list of strings, no window).
#include "filelist/file_list_model.h"
#include "ui/file_list_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lettrova;

namespace {

constexpr int kItems = 100000;
constexpr int kRuns = 5;

// Sorts a copy and takes the element at size/2, which is the upper middle for an even count; with
// kRuns = 5 this is the third smallest value.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Lets the model announce its rows and the view lay them out and paint.
void BringViewUpToDate(FileListView &view) {
    // Posted events are delivered first so the model's row announcements reach the view, then the
    // viewport is repainted synchronously, so the timing includes layout and painting.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    view.viewport()->repaint();
}

// Milliseconds for appending and for clearing, as measured inside one Python process.
bool PythonPeer(double &appendMs, double &clearMs) {
    // The script builds the same strings as main, with folder i // 100 and file i, and prints the
    // append and clear times in milliseconds separated by a space.
    const QString script =
        QStringLiteral(
            "import time\n"
            "t=time.perf_counter(); l=[]\n"
            "for i in range(%1): l.append('/home/user/Documents/texts/folder%d/file%d.txt' % "
            "(i // 100, i))\n"
            "a=time.perf_counter()-t; t=time.perf_counter(); l.clear(); c=time.perf_counter()-t\n"
            "print(a*1000, c*1000)\n")
            .arg(kItems);
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    // A missing python3, a run longer than 60 seconds or a non-zero exit returns false, and that
    // run adds no Python figures.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        return false;
    }
    const QStringList parts = QString::fromUtf8(python.readAllStandardOutput()).split(' ');
    if (parts.size() != 2) {
        return false;
    }
    appendMs = parts[0].toDouble();
    // Trimmed because the second number carries the newline that print adds.
    clearMs = parts[1].trimmed().toDouble();
    return true;
}

} // namespace

int main(int argc, char **argv) {
    // Uses the offscreen platform unless the caller already chose one, so the benchmark runs
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    QStringList paths;
    paths.reserve(kItems);
    // Paths are built once, before any timing, e.g. i = 250 gives "folder2/file250.txt".
    for (int i = 0; i < kItems; ++i) {
        paths
            << QStringLiteral("/home/user/Documents/texts/folder%1/file%2.txt").arg(i / 100).arg(i);
    }

    FileListModel model;
    FileListView view(model);
    // A small viewport, so only a handful of rows are laid out and painted.
    view.resize(520, 169);
    view.show();
    // The empty list is laid out and painted before the first timed run.
    BringViewUpToDate(view);

    std::vector<double> appendMs, clearMs, pyAppendMs, pyClearMs;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (const QString &path : paths) {
            model.AppendPath(path);
        }
        BringViewUpToDate(view);
        appendMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // The append time counts only if the view reports every appended row; otherwise the
        // benchmark exits with status 1.
        if (view.model()->rowCount() != kItems) {
            std::fprintf(stderr, "the view shows %d rows, not %d\n", view.model()->rowCount(),
                         kItems);
            return 1;
        }

        timer.restart();
        // Clearing goes through the view, so the timed clear includes the view's refresh.
        view.clearList();
        BringViewUpToDate(view);
        clearMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

        double a = 0;
        double c = 0;
        if (PythonPeer(a, c)) {
            pyAppendMs.push_back(a);
            pyClearMs.push_back(c);
        }
    }

    std::printf("file list, %d items, median of %d runs (target: well under 1000 ms each)\n",
                kItems, kRuns);
    std::printf("  append one by one + view up to date: %8.1f ms\n", Median(appendMs));
    std::printf("  clear + view up to date:             %8.1f ms\n", Median(clearMs));
    // pyAppendMs is non-empty only if at least one Python run succeeded; it and pyClearMs always
    // grow together.
    if (pyAppendMs.empty()) {
        std::printf("  python3 peer not available\n");
        return 0;
    }
    std::printf("  python3 loop, list append:           %8.1f ms  (ratio list/python %.2f)\n",
                Median(pyAppendMs), Median(appendMs) / Median(pyAppendMs));
    std::printf("  python3 list clear:                  %8.3f ms  (ratio list/python %.1f)\n",
                Median(pyClearMs), Median(clearMs) / std::max(Median(pyClearMs), 1e-6));
    return 0;
}
