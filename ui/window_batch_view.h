#pragma once

#include "batch/batch_run.h"

namespace lettrova {

class Form1;

// What the Start button's run reads and drives in the window: the file list, Combo1, Text1,
// ProgressBar1, the pointer and the window's boxes.
class WindowBatchView : public BatchView {
public:
    explicit WindowBatchView(Form1 &window) : m_window(window) {}

    int itemCount() const override;
    QString itemPath(int index) const override;
    QString outputFolderText() const override;
    std::optional<CaseMode> caseMode() const override;
    void setPointer(int pointer) override;
    void setProgressValue(double percent) override;
    void setProgressText(const QString &text) override;
    bool letPendingEventsRun() override;
    void showMessage(const QString &text) override;
    void reportFailure(const QString &location, const QString &description, int step,
                       const QString &inputPath) override;

private:
    Form1 &m_window;
};

} // namespace lettrova
