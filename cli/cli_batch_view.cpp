/*
 * Writes a batch run's progress, messages and failures to standard error. Progress is a single
 * line redrawn in place with a carriage return and an erase-to-end sequence, and that line is
 * cleared before any message or failure, so text never lands on a half-drawn progress line.
 */
#include "cli/cli_batch_view.h"

#include "cli/console_output.h"

#include <cmath>

namespace lettrova::cli {
namespace {
const QString kClearToLineEnd = QStringLiteral("\x1b[K");
}

void CliBatchView::setProgressText(const QString &text) {
    if (!m_showProgress) {
        return;
    }
    // The rest text clears the line instead of being drawn.
    if (text == kProgressBarRestText) {
        clearProgressLine();
        return;
    }
    // Uses the last value from setProgressValue, rounded and right-aligned in three columns, e.g.
    // 42.6 gives " 43% ".
    const int percent = static_cast<int>(std::lround(m_percent));
    Write(stderr, QStringLiteral("\r%1% ").arg(percent, 3) + TerminalSafe(text) + kClearToLineEnd);
    std::fflush(stderr);
    m_progressLineOpen = true;
}

void CliBatchView::clearProgressLine() {
    if (m_progressLineOpen) {
        Write(stderr, QStringLiteral("\r") + kClearToLineEnd);
        m_progressLineOpen = false;
    }
}

void CliBatchView::showMessage(const QString &text) {
    clearProgressLine();
    // Success is silent unless progress is shown; the other messages end the run with status 2.
    if (text != kDoneMessage || m_showProgress) {
        Write(stderr, text + QLatin1Char('\n'));
    }
}

void CliBatchView::reportFailure(const QString &, const QString &description, int,
                                 const QString &inputPath) {
    clearProgressLine();
    WriteError(inputPath + QStringLiteral(": ") + description);
}

} // namespace lettrova::cli
