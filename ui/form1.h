#pragma once

#include "app/error_report.h"
#include "engine/case_modes.h"

#include <QCursor>
#include <QWidget>

#include <exception>
#include <optional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace lettrova {

class Dialogs;
class FileListModel;
class FileListView;
class LiteralProgressBar;

inline const QString kProductTitle = QStringLiteral("Lettrova");
inline const QString kPickFolderPrompt = QStringLiteral("Please select folder:");
inline const QString kExtensionPrompt =
    QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, doc "
                   "for all doc files, etc.)");
// Shown once when typing into the output folder box cannot be stored; silent until a later
// keystroke is stored again.
inline const QString kOutputFolderNotStored =
    QStringLiteral("The output folder cannot be remembered for the next start.");

// The program's only window. Every user action is one handler; each handler is a guarded
// procedure with numbered steps, and every box goes through `Dialogs`.
class Form1 : public QWidget, public ErrorReporter {
    Q_OBJECT
public:
    explicit Form1(Dialogs &dialogs, QWidget *parent = nullptr);
    ~Form1() override;

    // The pointer value of app/pointer.h; the hourglass marks the window busy.
    int pointer() const { return m_pointer; }
    void setPointer(int pointer);
    bool hasHandCursor() const { return m_hasHandCursor; }

    FileListModel &fileList() { return *m_model; }
    FileListView &listView() { return *m_listView; }
    LiteralProgressBar &progressBar() { return *m_progressBar1; }
    QString outputFolderText() const;
    std::optional<CaseMode> caseMode() const;
    Dialogs &dialogs() { return m_dialogs; }

    void reportFailure(const QString &location, const QString &description, int step) override;

public slots:
    void PushButton1_Click(); // Add File(s)
    void PushButton2_Click(); // Start Changing Case Of Content Within Files
    void PushButton3_Click(); // Add All File(s) In Folder
    void PushButton4_Click(); // Clear List
    void PushButton5_Click(); // Load Sample/Example Files
    void PushButton7_Click(); // ... (browse for the output folder)
    void Text1_Change();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    void startUp();
    // Sets Text1 inside a guarded step; a failure of the change handler's save is reported as
    // a failure of that step.
    void setOutputFolderText(GuardedProcedure &steps, int step, const QString &text);

    Dialogs &m_dialogs;
    FileListModel *m_model = nullptr;
    FileListView *m_listView = nullptr;
    QPushButton *m_pushButton1 = nullptr;
    QPushButton *m_pushButton2 = nullptr;
    QPushButton *m_pushButton3 = nullptr;
    QPushButton *m_pushButton4 = nullptr;
    QPushButton *m_pushButton5 = nullptr;
    QPushButton *m_pushButton7 = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QGroupBox *m_frame2 = nullptr;
    QComboBox *m_combo1 = nullptr;
    QLineEdit *m_text1 = nullptr;
    LiteralProgressBar *m_progressBar1 = nullptr;

    int m_pointer = 0;
    QCursor m_handCursor;
    bool m_hasHandCursor = false;

    bool m_deferOutputSaveFailure = false; // true while a guarded step sets Text1
    std::exception_ptr m_outputSaveFailure;
    bool m_typedOutputSaveFailed = false; // the failure was shown; stay quiet until a save works
};

} // namespace lettrova
