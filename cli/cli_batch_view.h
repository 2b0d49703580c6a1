#pragma once

#include "batch/batch_run.h"

#include <QStringList>

namespace lettrova::cli {

// The batch run's view on a terminal: failures and the run's messages go to standard error,
// progress too when asked for. Pending events are never pumped: the command line has no window,
// and a run over many small files must cost little per file.
class CliBatchView : public BatchView {
public:
    CliBatchView(QStringList paths, QString outputFolder, QString caseModeText, bool showProgress)
        : m_paths(std::move(paths)), m_outputFolder(std::move(outputFolder)),
          m_caseModeText(std::move(caseModeText)), m_showProgress(showProgress) {}

    int itemCount() const override { return static_cast<int>(m_paths.size()); }
    QString itemPath(int index) const override { return m_paths.at(index - 1); }
    QString outputFolderText() const override { return m_outputFolder; }
    QString caseModeText() const override { return m_caseModeText; }
    void setPointer(int) override {}
    void setProgressValue(double percent) override { m_percent = percent; }
    void setProgressText(const QString &text) override;
    bool letPendingEventsRun() override { return true; }
    void showMessage(const QString &text) override;
    void reportFailure(const QString &location, const QString &description, int step,
                       const QString &inputPath) override;

private:
    QStringList m_paths;
    QString m_outputFolder;
    QString m_caseModeText;
    bool m_showProgress;
    double m_percent = 0.0;
    bool m_progressLineOpen = false;
    void clearProgressLine();
};

} // namespace lettrova::cli
