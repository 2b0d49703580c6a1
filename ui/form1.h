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
    LiteralProgressBar &progressBar() { return *m_progressBar; }
    QString outputFolderText() const;
    std::optional<CaseMode> caseMode() const;
    Dialogs &dialogs() { return m_dialogs; }

    void reportFailure(const QString &location, const QString &description, int step) override;

public slots:
    // One handler per control; the comment names the control's object name, which the skin, the
    // tests and the error locations ("Form1.PushButton1_Click") keep.
    void addFilesClicked();           // PushButton1, "Add File(s)"
    void startClicked();              // PushButton2, "Start Changing Case Of Content Within Files"
    void addFolderFilesClicked();     // PushButton3, "Add All File(s) In Folder"
    void clearListClicked();          // PushButton4, "Clear List"
    void loadSamplesClicked();        // PushButton5, "Load Sample/Example Files"
    void browseOutputFolderClicked(); // PushButton7, "..."
    void outputFolderChanged();       // Text1

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    void startUp();
    // Sets the output folder box inside a guarded step; a failure of the change handler's save is
    // reported as a failure of that step.
    void setOutputFolderText(GuardedProcedure &steps, int step, const QString &text);

    Dialogs &m_dialogs;
    FileListModel *m_model = nullptr;
    FileListView *m_listView = nullptr;
    QPushButton *m_addFilesButton = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_addFolderFilesButton = nullptr;
    QPushButton *m_clearListButton = nullptr;
    QPushButton *m_loadSamplesButton = nullptr;
    QPushButton *m_browseOutputFolderButton = nullptr;
    QGroupBox *m_caseOptionsFrame = nullptr;
    QGroupBox *m_outputFolderFrame = nullptr;
    QComboBox *m_caseModeBox = nullptr;
    QLineEdit *m_outputFolderBox = nullptr;
    LiteralProgressBar *m_progressBar = nullptr;

    int m_pointer = 0;
    QCursor m_handCursor;
    bool m_hasHandCursor = false;

    bool m_deferOutputSaveFailure = false; // true while a guarded step sets Text1
    std::exception_ptr m_outputSaveFailure;
    bool m_typedOutputSaveFailed = false; // the failure was shown; stay quiet until a save works
};

} // namespace lettrova
