// The controls of the window: places, captions, fonts and tab order.
#include "ui/form1.h"

#include "batch/batch_run.h"
#include "filelist/file_list_model.h"
#include "ui/file_list_view.h"
#include "ui/literal_progress_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtMath>

namespace lettrova {
namespace {

constexpr double kTwipsPerPixel = 15.0;

QRect TwipsRect(int left, int top, int width, int height) {
    auto pixels = [](int twips) { return qRound(twips / kTwipsPerPixel); };
    return QRect(pixels(left), pixels(top), pixels(width), pixels(height));
}

QFont ArialBold(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

template <typename Widget> Widget *Place(Widget *widget, const char *name, QRect geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

QPushButton *PushButton(QWidget *parent, const char *name, const QString &caption, QRect geometry) {
    auto *button = Place(new QPushButton(caption, parent), name, geometry);
    button->setFont(ArialBold(11.25)); // larger than the window's 9 points
    // Return (or Enter) on the focused button presses it, as Space does.
    button->setAutoDefault(true);
    return button;
}

} // namespace

void Form1::createControls() {
    setObjectName(QStringLiteral("Form1"));
    // Every control inherits the window's bold Arial 9 unless it sets a font of its own: the
    // push buttons use bold Arial 11.25, the progress bar the application font.
    setFont(ArialBold(9));
    // Controls keep their places and sizes when the window is resized: no layout manager.
    resize(TwipsRect(0, 0, 8040, 6510).size());
    // The window may grow, but never below its design: the controls do not move, so a smaller
    // window would clip them.
    setMinimumSize(size());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    m_model = new FileListModel(this);
    m_listView =
        Place(new FileListView(*m_model, this), "ListView1", TwipsRect(120, 120, 7800, 2535));
    // The view sets its own font, tooltip and column width.
    m_listView->setAccessibleName(QStringLiteral("Files to convert"));

    m_addFilesButton = PushButton(this, "PushButton1", QStringLiteral("Add File(s)"),
                                  TwipsRect(120, 2745, 3840, 405));
    m_addFolderFilesButton =
        PushButton(this, "PushButton3", QStringLiteral("Add All File(s) In Folder"),
                   TwipsRect(4080, 2745, 3840, 405));
    m_clearListButton = PushButton(this, "PushButton4", QStringLiteral("Clear List"),
                                   TwipsRect(120, 3255, 3840, 405));
    m_loadSamplesButton =
        PushButton(this, "PushButton5", QStringLiteral("Load Sample/Example Files"),
                   TwipsRect(4080, 3255, 3840, 405));

    m_caseOptionsFrame = Place(new QGroupBox(QStringLiteral("Case Options"), this), "Frame1",
                               TwipsRect(120, 3705, 7800, 800));
    m_caseModeBox =
        Place(new QComboBox(m_caseOptionsFrame), "Combo1", TwipsRect(240, 300, 7320, 345));

    m_outputFolderFrame = Place(new QGroupBox(QStringLiteral("Save Results To This Folder"), this),
                                "Frame2", TwipsRect(120, 4560, 7800, 795));
    m_outputFolderBox =
        Place(new QLineEdit(m_outputFolderFrame), "Text1", TwipsRect(240, 300, 6660, 345));
    m_browseOutputFolderButton = PushButton(m_outputFolderFrame, "PushButton7",
                                            QStringLiteral("..."), TwipsRect(6960, 300, 600, 345));
    m_browseOutputFolderButton->setAccessibleName(QStringLiteral("Browse for the output folder"));

    m_startButton = PushButton(this, "PushButton2",
                               QStringLiteral("Start Changing Case Of Content Within Files"),
                               TwipsRect(120, 5475, 7800, 405));
    m_progressBar =
        Place(new LiteralProgressBar(this), "ProgressBar1", TwipsRect(120, 5985, 7800, 405));
    // The bar keeps the control's default font, not the window's bold Arial. A widget takes
    // from its parent every font attribute its own font leaves unset, so family, size and
    // weight are each set, even to the application font's own values, to mark them as the bar's.
    QFont plain = QApplication::font();
    plain.setFamily(plain.family());
    plain.setPointSizeF(plain.pointSizeF());
    plain.setBold(false);
    m_progressBar->setFont(plain);
    m_progressBar->setLiteralText(kProgressBarRestText);
    m_progressBar->setAccessibleName(QStringLiteral("Conversion progress"));

    const QList<QWidget *> tabOrder{
        m_listView,        m_caseOptionsFrame,         m_caseModeBox,
        m_addFilesButton,  m_addFolderFilesButton,     m_startButton,
        m_clearListButton, m_loadSamplesButton,        m_outputFolderFrame,
        m_outputFolderBox, m_browseOutputFolderButton, m_progressBar};
    for (qsizetype i = 1; i < tabOrder.size(); ++i) {
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
}

} // namespace lettrova
