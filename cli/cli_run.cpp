#include "cli/cli_run.h"

#include "app/failure.h"
#include "batch/batch_run.h"
#include "cli/console_output.h"
#include "cli/file_job.h"
#include "cli/job_scheduler.h"
#include "cli/raw_paths.h"
#include "cli/unified_diff.h"
#include "engine/replace_group.h"

#include <QFile>
#include <QHash>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>
#include <sys/stat.h>

namespace lettrova::cli {
namespace {

const QByteArray kClearToLineEnd = QByteArrayLiteral("\x1b[K");
const QString kBinarySkipped = QStringLiteral("binary file, skipped");

QByteArray NameOf(const QByteArray &path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// Progress and failure lines from any worker, each written whole. A file's failure lines are
// held until every file before it has ended, so they come out in list order as in a run with
// one worker.
class RunReport {
public:
    RunReport(int count, bool showProgress)
        : m_showProgress(showProgress), m_lines(static_cast<size_t>(count)),
          m_ended(static_cast<size_t>(count), 0), m_count(count) {}

    void started(int index, const QByteArray &input) {
        if (!m_showProgress) {
            return;
        }
        const double percent = static_cast<double>(index + 1) / m_count * 100.0;
        const QByteArray line =
            '\r' + QString::asprintf("%3d%% ", static_cast<int>(std::lround(percent))).toUtf8() +
            kProcessingPrefix.toUtf8() + TerminalSafeBytes(NameOf(input)) + kClearToLineEnd;
        const std::lock_guard lock(m_mutex);
        put(line);
        m_progressLineOpen = true;
    }

    void line(int index, const QByteArray &path, const QString &description) {
        const std::lock_guard lock(m_mutex);
        m_lines[static_cast<size_t>(index)].push_back({path, description});
    }

    void ended(int index) {
        const std::lock_guard lock(m_mutex);
        m_ended[static_cast<size_t>(index)] = 1;
        for (; m_printed < m_count && m_ended[static_cast<size_t>(m_printed)]; ++m_printed) {
            for (const auto &[path, description] : m_lines[static_cast<size_t>(m_printed)]) {
                clearProgressLine();
                WriteErrorLine(path, description);
            }
            m_lines[static_cast<size_t>(m_printed)].clear();
        }
    }

    // A failure found after its file's lines are out (a replaced output's flush or rename).
    void lateLine(const QByteArray &path, const QString &description) {
        const std::lock_guard lock(m_mutex);
        clearProgressLine();
        WriteErrorLine(path, description);
    }

    void finish() {
        const std::lock_guard lock(m_mutex);
        clearProgressLine();
        if (m_showProgress) {
            put(kDoneMessage.toUtf8() + '\n');
        }
    }

private:
    void put(const QByteArray &bytes) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    }
    void clearProgressLine() {
        if (m_progressLineOpen) {
            put('\r' + kClearToLineEnd);
            m_progressLineOpen = false;
        }
    }

    std::mutex m_mutex;
    bool m_showProgress;
    bool m_progressLineOpen = false;
    std::vector<std::vector<std::pair<QByteArray, QString>>> m_lines;
    std::vector<char> m_ended;
    int m_count;
    int m_printed = 0; // files whose lines are out
};

JobSettings SettingsOf(const CliOptions &options) {
    JobSettings settings;
    settings.mode = options.mode;
    settings.keepFormat = options.keepFormat;
    settings.convertBinary = options.convertBinary;
    settings.backupSuffix = options.backupSuffix;
    settings.preserveTimes = options.preserveTimes;
    return settings;
}

// The run's checks before its first file, as the window makes them; with --in-place there is
// no output folder to check. Returns true when the run may go on.
bool PassesEarlyChecks(const std::vector<CliItem> &list, const CliOptions &options) {
    const std::optional<StartRefusal> refusal = RefusalBeforeTheRun(
        [&] { return static_cast<qsizetype>(list.size()); },
        [&] {
            return options.inPlace ? std::nullopt : std::optional<QString>(options.outputFolder);
        });
    if (refusal) {
        Write(stderr, refusal->message + QLatin1Char('\n'));
        return false;
    }
    return true;
}

// Creates the folders above a kept-tree output that are not there yet.
void MakeFoldersAbove(const QByteArray &output, qsizetype rootSize) {
    for (qsizetype slash = output.indexOf('/', rootSize + 1); slash > 0;
         slash = output.indexOf('/', slash + 1)) {
        const QByteArray folder = output.left(slash);
        if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST) {
            throw Failure(SystemErrorText(errno));
        }
    }
}

int WorkerCount(const CliOptions &options) {
    if (options.jobs > 0) {
        return options.jobs;
    }
    // The processors this process may run on, as nproc counts them.
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return qMax(1, CPU_COUNT(&allowed));
    }
    return qMax(1, static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace

QByteArray OutputPathOf(const CliItem &item, const CliOptions &options) {
    if (options.inPlace) {
        return item.input;
    }
    const QByteArray folder = ArgumentBytes(options.outputFolder);
    const bool belowFolder = options.keepTree && !item.relative.isEmpty();
    return folder + '/' + (belowFolder ? item.relative : NameOf(item.input));
}

int RunList(const std::vector<CliItem> &list, const CliOptions &options, bool showProgress) {
    if (!PassesEarlyChecks(list, options)) {
        return kNothingRun;
    }
    const JobSettings settings = SettingsOf(options);
    const int count = static_cast<int>(list.size());
    std::vector<QByteArray> outputs;
    outputs.reserve(list.size());
    for (const CliItem &item : list) {
        outputs.push_back(OutputPathOf(item, options));
    }
    const int workers = qMin(WorkerCount(options), count);
    // What each item reads and writes, for the order between workers.
    const auto pathsOf = [&](int index) {
        ItemPaths item{{list[static_cast<size_t>(index)].input},
                       {outputs[static_cast<size_t>(index)]}};
        if (!settings.backupSuffix.isEmpty()) {
            item.writes.push_back(list[static_cast<size_t>(index)].input + settings.backupSuffix);
        }
        return item;
    };

    const qsizetype treeRoot = ArgumentBytes(options.outputFolder).size();
    RunReport report(count, showProgress);
    std::atomic<int> failed{0};
    // Replaced outputs become durable in groups; one whose flush or rename fails is named by
    // its input.
    std::mutex writtenMutex;
    QHash<QString, int> writtenBy; // engine output path -> the last item that wrote it
    ReplaceGroup group([&](const QString &outputPath, const QString &description) {
        int index = -1;
        {
            const std::lock_guard lock(writtenMutex);
            index = writtenBy.value(outputPath, -1);
        }
        ++failed;
        report.lateLine(index >= 0 ? list[static_cast<size_t>(index)].input : outputPath.toUtf8(),
                        description);
    });
    RunScheduled(count, workers, pathsOf, [&](int index) {
        const CliItem &item = list[static_cast<size_t>(index)];
        const QByteArray &output = outputs[static_cast<size_t>(index)];
        report.started(index, item.input);
        try {
            if (options.keepTree && !item.relative.isEmpty()) {
                MakeFoldersAbove(output, treeRoot);
            }
            const auto noteOutput = [&](const QString &enginePath) {
                const std::lock_guard lock(writtenMutex);
                writtenBy.insert(enginePath, index);
            };
            if (ConvertOneFile(item.input, output, settings, noteOutput) ==
                JobResult::SkippedBinary) {
                report.line(index, item.input, kBinarySkipped);
            }
        } catch (...) {
            ++failed;
            report.line(index, item.input, DescribeCurrentException(std::current_exception()));
        }
        report.ended(index);
        group.finishIfDue();
    });
    group.finish();
    report.finish();
    return failed > 0 ? kSomeFailed : kAllConverted;
}

int PrintDryRun(const std::vector<CliItem> &list, const CliOptions &options) {
    if (!PassesEarlyChecks(list, options)) {
        return kNothingRun;
    }
    const JobSettings settings = SettingsOf(options);
    const char end = options.nullSeparated ? '\0' : '\n';
    int failed = 0;
    for (const CliItem &item : list) {
        if (item.input.isEmpty()) {
            WriteErrorLine(item.input, kEmptyItemDescription);
            ++failed;
            continue;
        }
        const QByteArray output = OutputPathOf(item, options);
        if (!options.diff) {
            const QByteArray record = item.input + '\t' + output + end;
            std::fwrite(record.constData(), 1, static_cast<size_t>(record.size()), stdout);
            continue;
        }
        try {
            const QByteArray before = ReadWholeFile(item.input);
            if (!settings.convertBinary && LooksBinary(before.left(8000))) {
                WriteErrorLine(item.input, kBinarySkipped);
                continue;
            }
            const QByteArray after = ConvertedBytesOf(before, settings);
            const QByteArray diff = UnifiedDiff(item.input, output, before, after);
            std::fwrite(diff.constData(), 1, static_cast<size_t>(diff.size()), stdout);
        } catch (...) {
            ++failed;
            WriteErrorLine(item.input, DescribeCurrentException(std::current_exception()));
        }
    }
    std::fflush(stdout);
    return failed > 0 ? kSomeFailed : kAllConverted;
}

} // namespace lettrova::cli
