#include "batch/batch_run.h"

#include "app/failure.h"
#include "app/pointer.h"
#include "batch/path_names.h"
#include "engine/content_conversion.h"
#include "engine/file_system.h"
#include "engine/replace_group.h"

#include <QHash>

namespace lettrova {
namespace {

// Hands the run's failed steps to the view together with the file at work.
class ViewReporter : public ErrorReporter {
public:
    ViewReporter(BatchView &view, const QString &currentInputPath)
        : m_view(view), m_currentInputPath(currentInputPath) {}
    void reportFailure(const QString &location, const QString &description, int step) override {
        m_view.reportFailure(location, description, step, m_currentInputPath);
    }

private:
    BatchView &m_view;
    const QString &m_currentInputPath;
};

double ProgressPercent(int index, int itemCount) {
    // A list emptied during the run must not hand the view an infinite value.
    if (itemCount == 0) {
        throw Failure(QStringLiteral("Division by zero"));
    }
    return static_cast<double>(index) / static_cast<double>(itemCount) * 100.0;
}

// Each mode is tested in its own step and converts in the next, so a report names the mode.
struct ModeStep {
    int testStep;
    int convertStep;
    CaseMode mode;
};

const ModeStep kModeSteps[] = {
    {124, 126, CaseMode::Upper},
    {128, 130, CaseMode::Lower},
    {132, 134, CaseMode::Proper},
    {136, 138, CaseMode::Sentence},
};

} // namespace

std::optional<StartRefusal>
RefusalBeforeTheRun(const std::function<qsizetype()> &itemCount,
                    const std::function<std::optional<QString>()> &outputFolderText,
                    const StartCheckStep &checkStep) {
    // The checks are the window's steps 100 (an empty list) and 102 (no such folder); their
    // messages are its steps 152 and 150.
    const auto holds = [&](int step, const std::function<bool()> &check) {
        return checkStep ? checkStep(step, check) : check();
    };
    if (holds(100, [&] { return itemCount() == 0; })) {
        return StartRefusal{BatchOutcome::NoFiles, 152, kNoFilesMessage};
    }
    if (holds(102, [&] {
            const std::optional<QString> folder = outputFolderText();
            return folder && !IsFolder(*folder);
        })) {
        return StartRefusal{BatchOutcome::NoFolder, 150, kNoFolderMessage};
    }
    return std::nullopt;
}

BatchResult RunBatch(BatchView &view) {
    QString inputPath; // the file at work; "" outside the loop
    ViewReporter reporter(view, inputPath);
    GuardedProcedure steps(reporter, location::kStart);
    BatchResult result;

    // Replaced outputs are flushed to disk in groups; an output whose flush or rename fails
    // after its conversion step is reported then, against its own input file.
    struct Converted {
        QString inputPath;
        int step = 0;
    };
    QHash<QString, Converted> convertedInto; // outputs that may still wait in the group
    ReplaceGroup group([&](const QString &outputPath, const QString &description) {
        const Converted converted = convertedInto.value(outputPath, {outputPath, 0});
        view.reportFailure(location::kStart, description, converted.step, converted.inputPath);
        ++result.filesFailed;
    });

    const auto endWithMessage = [&](BatchOutcome outcome, int step, const QString &message) {
        steps.run(step, [&] { view.showMessage(message); });
        result.outcome = outcome;
        return result;
    };

    // Neither check touches the pointer or the bar.
    const std::optional<StartRefusal> refusal = RefusalBeforeTheRun(
        [&] { return static_cast<qsizetype>(view.itemCount()); },
        [&] { return std::optional<QString>(view.outputFolderText()); },
        [&](int step, const std::function<bool()> &check) { return steps.test(step, check); });
    if (refusal) {
        return endWithMessage(refusal->outcome, refusal->messageStep, refusal->message);
    }

    int loopBound = 0; // fixed here: items added during the run wait for the next one
    steps.run(104, [&] { loopBound = view.itemCount(); });
    for (int index = 1; index <= loopBound; ++index) {
        inputPath.clear();
        bool goOn = true;
        steps.run(106, [&] { goOn = view.letPendingEventsRun(); });
        if (!goOn) {
            group.finish();
            result.outcome = BatchOutcome::Stopped; // the program ends between two files
            return result;
        }
        steps.run(108, [&] { view.setPointer(kHourglassPointer); });
        steps.run(110, [&] { view.setProgressValue(ProgressPercent(index, view.itemCount())); });

        // A file whose path or output path cannot be formed is skipped: going on with values
        // left from the previous file would write that file's output once more.
        if (!steps.run(112, [&] { inputPath = view.itemPath(index); })) {
            ++result.filesFailed;
            continue;
        }
        steps.run(114,
                  [&] { view.setProgressText(kProcessingPrefix + FileNameOfPath(inputPath)); });
        steps.run(116, [&] { goOn = view.letPendingEventsRun(); });
        if (!goOn) {
            group.finish();
            result.outcome = BatchOutcome::Stopped;
            return result;
        }
        // The file name is the last piece of the path split at every "/".
        QString fileName;
        QString outputPath;
        const bool formed = steps.run(118, [&] {
            fileName = FileNameOfPath(inputPath);
        }) && steps.run(120, [&] {
            if (inputPath.isEmpty()) {
                throw Failure(kEmptyItemDescription);
            }
        }) && steps.run(122, [&] {
            outputPath = view.outputFolderText() + QLatin1Char('/') + fileName;
        });
        if (!formed) {
            ++result.filesFailed;
            continue;
        }
        // An input whose new content still waits in the group is read only once it is in place.
        group.settleBefore(inputPath);
        group.finishIfDue();

        // The mode is read anew for every file; with none chosen the file is only counted.
        const std::optional<CaseMode> chosenMode = view.caseMode();
        for (const ModeStep &mode : kModeSteps) {
            if (steps.test(mode.testStep, [&] { return chosenMode == mode.mode; })) {
                convertedInto.insert(outputPath, {inputPath, mode.convertStep});
                if (!steps.run(mode.convertStep,
                               [&] { ConvertFile(mode.mode, inputPath, outputPath); })) {
                    ++result.filesFailed;
                }
                break;
            }
        }
    }
    inputPath.clear();
    group.finish();

    steps.run(146, [&] { view.setPointer(kDefaultPointer); });
    steps.run(142, [&] { view.setProgressValue(0.0); });
    steps.run(144, [&] { view.setProgressText(kProgressBarRestText); });
    return endWithMessage(BatchOutcome::Done, 148, kDoneMessage);
}

} // namespace lettrova
