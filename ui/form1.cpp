// The window's start-up, pointer, shutdown and output folder box.
#include "ui/form1.h"

#include "app/application_title.h"
#include "app/dialogs.h"
#include "app/pending_events.h"
#include "app/pointer.h"
#include "app/program_folder.h"
#include "app/settings_store.h"
#include "batch/case_mode_texts.h"
#include "engine/file_system.h"
#include "filelist/file_list_model.h"
#include "samples/sample_list.h"
#include "ui/app_icon.h"
#include "ui/file_list_view.h"
#include "ui/literal_progress_bar.h"
#include "ui/look/cursor_files.h"
#include "ui/look/hover_feedback.h"
#include "ui/look/skin.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

namespace lettrova {
namespace {

// The output folder offered on a first start: the desktop folder, or the home folder when
// there is no desktop folder, with "/" appended.
QString DefaultOutputFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

Form1::Form1(Dialogs &dialogs, QWidget *parent) : QWidget(parent), m_dialogs(dialogs) {
    createControls();
    connectHandlers();
    startUp();
    if (const QScreen *screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

Form1::~Form1() = default;

void Form1::connectHandlers() {
    connect(m_addFilesButton, &QPushButton::clicked, this, &Form1::addFilesClicked);
    connect(m_startButton, &QPushButton::clicked, this, &Form1::startClicked);
    connect(m_addFolderFilesButton, &QPushButton::clicked, this, &Form1::addFolderFilesClicked);
    connect(m_clearListButton, &QPushButton::clicked, this, &Form1::clearListClicked);
    connect(m_loadSamplesButton, &QPushButton::clicked, this, &Form1::loadSamplesClicked);
    connect(m_browseOutputFolderButton, &QPushButton::clicked, this,
            &Form1::browseOutputFolderClicked);
    connect(m_outputFolderBox, &QLineEdit::textChanged, this, &Form1::outputFolderChanged);

    m_listView->setBusyTest([this] { return m_pointer == kHourglassPointer; });
    m_listView->setMouseMoveHook([this] {
        if (m_pointer != kHourglassPointer) {
            setPointer(kDefaultPointer);
        }
    });
    m_listView->setErrorReporter(this);
    auto *hover = new HoverFeedback([this] { return pointer(); },
                                    [this](int value) { setPointer(value); }, this);
    hover->install(this);
}

void Form1::startUp() {
    GuardedProcedure steps(*this, location::kFormLoad);
    const QString programFolder = ProgramFolder();

    steps.run(100, [&] { ApplySkin(this); });
    steps.run(104, [&] {
        setWindowTitle(kProductTitle);
        setWindowIcon(ApplicationIcon());
        SetApplicationTitle(ShortenTitle(kProductTitle));
    });
    const QString handCursorFile = programFolder + QStringLiteral("/HAND-M.CUR");
    if (steps.test(106, [&] { return FileExists(handCursorFile); })) {
        steps.run(108, [&] {
            m_handCursor = LoadCursorFile(handCursorFile);
            m_hasHandCursor = true;
        });
    }
    if (steps.test(110, [&] { return GetSetting(key::kSnapshot, QString()).isEmpty(); })) {
        steps.run(110, [&] { BuildSampleList(); });
    }
    // The list view gives itself its one column "File(s)"; the window sets its width.
    steps.run(130, [&] { m_listView->setColumnWidth(0, kFileColumnPixels); });
    const QStringList entries = CaseModeEntries();
    for (int i = 0; i < entries.size(); ++i) {
        steps.run(132 + 2 * i, [&] { m_caseModeBox->addItem(entries[i]); });
    }
    steps.run(140, [&] { m_caseModeBox->setCurrentIndex(0); });
    QString outputFolder;
    if (steps.run(142,
                  [&] { outputFolder = GetSetting(key::kOutputFolder, DefaultOutputFolder()); })) {
        setOutputFolderText(steps, 142, outputFolder);
    }
}

void Form1::setPointer(int pointer) {
    m_pointer = pointer;
    switch (pointer) {
    case kHourglassPointer:
        setCursor(Qt::WaitCursor);
        break;
    case kCustomPointer:
        setCursor(m_hasHandCursor ? m_handCursor : QCursor(Qt::ArrowCursor));
        break;
    default:
        unsetCursor();
        break;
    }
}

QString Form1::outputFolderText() const {
    return m_outputFolderBox->text();
}

std::optional<CaseMode> Form1::caseMode() const {
    return CaseModeAt(m_caseModeBox->currentIndex());
}

void Form1::reportFailure(const QString &location, const QString &description, int step) {
    m_dialogs.errorReport(ErrorReportText(description, location, step));
}

void Form1::closeEvent(QCloseEvent *event) {
    // Closing ends the program. A run, a scan or a sample loading that is letting events run
    // stops before its next file; a drop's scan too, though it shows no busy mark.
    RequestProgramEnd();
    event->accept();
}

void Form1::setOutputFolderText(GuardedProcedure &steps, int step, const QString &text) {
    steps.run(step, [&] {
        m_deferOutputSaveFailure = true;
        m_outputSaveFailure = nullptr;
        m_outputFolderBox->setText(text);
        m_deferOutputSaveFailure = false;
        if (m_outputSaveFailure) {
            std::rethrow_exception(std::exchange(m_outputSaveFailure, nullptr));
        }
    });
}

void Form1::outputFolderChanged() {
    try {
        SaveSetting(key::kOutputFolder, m_outputFolderBox->text());
        m_typedOutputSaveFailed = false;
    } catch (...) {
        if (m_deferOutputSaveFailure) {
            m_outputSaveFailure = std::current_exception();
            return;
        }
        // Typing: one notice per run of failures, not one per keystroke.
        if (!m_typedOutputSaveFailed) {
            m_typedOutputSaveFailed = true;
            m_dialogs.message(DescribeCurrentException(std::current_exception()) +
                              QStringLiteral("\r\r") + kOutputFolderNotStored);
        }
    }
}

} // namespace lettrova
