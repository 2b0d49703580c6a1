// The click handlers of the window's buttons.
#include "ui/form1.h"

#include "app/dialogs.h"
#include "app/pending_events.h"
#include "app/pointer.h"
#include "app/settings_store.h"
#include "batch/batch_run.h"
#include "engine/between_pieces.h"
#include "engine/file_system.h"
#include "filelist/file_list_model.h"
#include "filelist/file_selection.h"
#include "folders/folder_picker_rules.h"
#include "folders/path_tools.h"
#include "folders/tree_files.h"
#include "samples/sample_list.h"
#include "ui/file_list_view.h"
#include "ui/window_batch_view.h"

namespace lettrova {
namespace {

// While one file converts, window events run after each run of this many output bytes: a
// few milliseconds of work at the engine's speed, and nothing for small files.
constexpr qint64 kBytesBetweenEventRuns = 4 * 1024 * 1024;

} // namespace

void Form1::addFilesClicked() {
    GuardedProcedure steps(*this, location::kAddFiles);
    QString answer;
    steps.run(112, [&] {
        answer = FileSelectionForm(m_dialogs.openFiles(kAddFilesTitle, kAddFilesFilter));
    });
    if (answer.size() > kLongestFileSelection) {
        // The whole selection is refused; the user is pointed to "Add All".
        m_dialogs.message(kTooManyFilesMessage);
        return;
    }
    if (answer.isEmpty()) { // step 114: the dialog was cancelled
        return;
    }
    const QStringList parts = answer.split(QChar(u'\0'));
    if (parts.size() == 1) {
        // One file: appended as the dialog gave it.
        const QString &path = parts.front();
        if (IsUnreadablePath(path)) {
            steps.run(126, [&] { m_dialogs.message(path + kBadNameSuffix); });
            return;
        }
        steps.run(124, [&] { m_model->AppendPath(path); });
        return;
    }
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (!LetPendingEventsRun()) { // step 140: the program is ending
            return;
        }
        QString path;
        steps.run(
            142, [&] { path = NormalizeBackslashes(parts.front() + QLatin1Char('/') + parts[i]); });
        if (IsUnreadablePath(path)) { // step 146: a name that cannot be resolved
            steps.run(150, [&] { m_dialogs.message(path + kBadNameSuffix); });
            continue;
        }
        steps.run(148, [&] { m_model->AppendPath(path); });
    }
}

void Form1::startClicked() {
    WindowBatchView view(*this);
    // A large file lets pending events run between its pieces as well, under the run's rules:
    // once the window was closed, no more events run, the file at work still ends whole and the
    // run stops before the next one.
    qint64 sinceEvents = 0;
    BetweenPiecesScope pieces([&sinceEvents](qint64 bytesWritten) {
        sinceEvents += bytesWritten;
        if (sinceEvents >= kBytesBetweenEventRuns) {
            sinceEvents = 0;
            LetPendingEventsRun();
        }
    });
    RunBatch(view);
}

void Form1::addFolderFilesClicked() {
    GuardedProcedure steps(*this, location::kAddAll);
    QString answer;
    steps.run(100, [&] {
        answer =
            m_dialogs.inputBox(kExtensionPrompt, GetSetting(key::kExtension, QStringLiteral("*")));
        if (!answer.isEmpty()) {
            SaveSetting(key::kExtension, answer);
        }
    });
    if (answer.isEmpty()) { // step 102: no extension given
        return;
    }
    QString picked;
    steps.run(106, [&] {
        picked = m_dialogs.pickFolder(kPickFolderPrompt, GetSetting(key::kLastFolder, QString()));
    });
    if (picked.isEmpty()) { // step 108: no folder picked
        return;
    }
    steps.run(333, [&] { SaveSetting(key::kLastFolder, picked); });
    steps.run(114, [&] { setPointer(kHourglassPointer); });
    AppendTreeFiles(picked, QStringLiteral("*.") + answer, *this, steps,
                    [this](const QString &path) {
                        // Once the window is closed the scan only winds down; nothing more joins.
                        if (!ProgramEndRequested()) {
                            m_model->AppendPath(path);
                        }
                    });
    steps.run(138, [&] { setPointer(kDefaultPointer); });
}

void Form1::clearListClicked() {
    GuardedProcedure steps(*this, location::kClearList);
    steps.run(100, [&] { m_listView->clearList(); }); // refused while the hourglass shows
}

void Form1::loadSamplesClicked() {
    GuardedProcedure steps(*this, location::kLoadSamples);
    steps.run(100, [&] { LoadSampleFiles(*m_model, m_dialogs); });
}

void Form1::browseOutputFolderClicked() {
    GuardedProcedure steps(*this, location::kBrowseOutput);
    QString picked;
    steps.run(100, [&] {
        picked =
            m_dialogs.pickFolder(kPickFolderPrompt, GetSetting(key::kLastFolderDot, QString()));
    });
    if (picked.isEmpty()) { // step 102: no folder picked
        return;
    }
    steps.run(104, [&] { SaveSetting(key::kLastFolderDot, picked); });
    if (!picked.endsWith(QLatin1Char('/'))) {
        setOutputFolderText(steps, 106, OutputFolderText(picked));
    } else {
        setOutputFolderText(steps, 108, picked); // the root gets no second separator
    }
}

} // namespace lettrova
