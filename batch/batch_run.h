#pragma once

#include "app/error_report.h"
#include "engine/case_modes.h"

#include <QString>

#include <functional>
#include <optional>

namespace lettrova {

inline const QString kDoneMessage = QStringLiteral("Done.");
inline const QString kNoFilesMessage = QStringLiteral("No files added.");
inline const QString kNoFolderMessage =
    QStringLiteral("Folder does not exist. Please select another folder.");
inline const QString kProgressBarRestText = QStringLiteral("Progress Bar");
inline const QString kProcessingPrefix = QStringLiteral("Processing: ");
inline const QString kEmptyItemDescription = QStringLiteral("The list item holds no file path");

// What a batch run reads and drives. The window and the command line each provide one.
class BatchView {
public:
    virtual ~BatchView() = default;
    virtual int itemCount() const = 0;
    virtual QString itemPath(int index) const = 0; // items count from 1
    virtual QString outputFolderText() const = 0;  // read again for every file
    // Read again for every file; nothing when no mode is chosen, which converts nothing.
    virtual std::optional<CaseMode> caseMode() const = 0;
    virtual void setPointer(int pointer) = 0; // app/pointer.h values
    virtual void setProgressValue(double percent) = 0;
    virtual void setProgressText(const QString &text) = 0;
    // Lets pending events run; false when the program is ending and the run must stop now.
    virtual bool letPendingEventsRun() = 0;
    virtual void showMessage(const QString &text) = 0;
    // A failed step. `inputPath` is the file at work ("" outside the loop).
    virtual void reportFailure(const QString &location, const QString &description, int step,
                               const QString &inputPath) = 0;
};

enum class BatchOutcome { Done, NoFiles, NoFolder, Stopped };

struct BatchResult {
    BatchOutcome outcome = BatchOutcome::Done;
    int filesFailed = 0; // files left unconverted by a failed step
};

// What ends a run before its first file: the outcome, its message, and the window's step that
// shows the message.
struct StartRefusal {
    BatchOutcome outcome;
    int messageStep;
    QString message;
};

// Makes one numbered check and answers whether it holds. The window's run guards each check as
// a step of its own; without one, the check is simply made.
using StartCheckStep = std::function<bool(int step, const std::function<bool()> &check)>;

// The checks a run makes before its first file, in this order: an empty list ends it with "No
// files added."; then an output folder text that names no existing folder (the empty text, a
// file, a dangling link; a link to a folder counts as one) ends it with "Folder does not
// exist. Please select another folder.". The folder text is asked for only when there are
// items; a run whose outputs replace their inputs answers nothing and has no folder to check.
// Nothing when the run may start.
std::optional<StartRefusal>
RefusalBeforeTheRun(const std::function<qsizetype()> &itemCount,
                    const std::function<std::optional<QString>()> &outputFolderText,
                    const StartCheckStep &checkStep = {});

// The Start button's run: every listed file, in list order, converted into the output folder
// in the chosen case mode, with progress, messages and numbered steps.
BatchResult RunBatch(BatchView &view);

} // namespace lettrova
