#include "ui/window_batch_view.h"

#include "app/dialogs.h"
#include "app/pending_events.h"
#include "filelist/file_list_model.h"
#include "ui/form1.h"
#include "ui/literal_progress_bar.h"

namespace lettrova {

int WindowBatchView::itemCount() const {
    return m_window.fileList().ItemCount();
}

QString WindowBatchView::itemPath(int index) const {
    return m_window.fileList().ItemPath(index);
}

QString WindowBatchView::outputFolderText() const {
    return m_window.outputFolderText();
}

std::optional<CaseMode> WindowBatchView::caseMode() const {
    return m_window.caseMode();
}

void WindowBatchView::setPointer(int pointer) {
    m_window.setPointer(pointer);
}

void WindowBatchView::setProgressValue(double percent) {
    m_window.progressBar().setPercent(percent);
}

void WindowBatchView::setProgressText(const QString &text) {
    m_window.progressBar().setLiteralText(text);
}

bool WindowBatchView::letPendingEventsRun() {
    return LetPendingEventsRun();
}

void WindowBatchView::showMessage(const QString &text) {
    m_window.dialogs().message(text);
}

void WindowBatchView::reportFailure(const QString &location, const QString &description, int step,
                                    const QString &) {
    // The report names the procedure and the step; the bar shows the file at work meanwhile.
    m_window.reportFailure(location, description, step);
}

} // namespace lettrova
