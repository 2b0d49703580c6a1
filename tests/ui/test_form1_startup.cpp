// Start-up of the window: controls, captions, fonts, the restored output folder.
#include "form1_fixture.h"

#include "app/application_title.h"
#include "app/error_report.h"
#include "app/pointer.h"
#include "batch/case_mode_texts.h"
#include "ui/file_list_view.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>

using namespace lettrova;
using Kind = ScriptedDialogs::Kind;

namespace {

int Lightness(QRgb pixel) {
    return (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000;
}

// How far the text drawn in `rect` stands out from its background: the lightness difference
// between the most common colour there (the background) and the pixel farthest from it, among
// pixels that make up at least a few strokes.
int InkContrast(const QImage &image, const QRect &rect) {
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    QList<int> distances;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        for (int i = 0; i < it.value(); ++i) {
            distances << qAbs(Lightness(it.key()) - Lightness(background));
        }
    }
    std::sort(distances.begin(), distances.end(), std::greater<int>());
    constexpr int kStrokePixels = 15;
    return distances.size() > kStrokePixels ? distances[kStrokePixels] : 0;
}

} // namespace

class TestForm1Startup : public QObject {
    Q_OBJECT
    Form1Fixture f;

    // The test's own HOME, never the user's: the desktop folder is created and removed there.
    QString testHome() {
        const QString home = QDir::homePath();
        if (!home.contains(QStringLiteral("test-home"))) {
            return QString();
        }
        return home;
    }

private slots:
    void init() { f.reset(); }

    void firstStartOffersDesktopFolder_data() {
        QTest::addColumn<bool>("desktopExists");
        QTest::newRow("desktop folder") << true;
        QTest::newRow("no desktop folder: home") << false;
    }
    void firstStartOffersDesktopFolder() {
        QFETCH(bool, desktopExists);
        const QString home = testHome();
        if (home.isEmpty()) {
            QSKIP("needs the test's own HOME (run through ctest)");
        }
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QVERIFY(desktop.startsWith(home));
        QDir(desktop).removeRecursively();
        if (desktopExists) {
            QVERIFY(QDir().mkpath(desktop));
        }
        const QString expected = (desktopExists ? desktop : home) + "/";

        Form1 &window = f.start();
        QCOMPARE(f.child<QLineEdit>("Text1")->text(), expected);
        QCOMPARE(Form1Fixture::stored(key::kOutputFolder), expected);
        QVERIFY(Form1Fixture::stored(key::kSnapshot) != "<absent>"); // the sample list was built
        QCOMPARE(window.fileList().ItemCount(), 0);
        QVERIFY(f.dialogs->calls.isEmpty());
        QDir(desktop).removeRecursively();
    }

    void laterStartShowsStoredFolderExactly_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("folder") << "/srv/out/";
        QTest::newRow("typed without separator") << "/srv/out";
        QTest::newRow("empty") << "";
        QTest::newRow("not a folder at all") << "  some text ";
    }
    void laterStartShowsStoredFolderExactly() {
        QFETCH(QString, stored);
        SaveSetting(key::kOutputFolder, stored);
        SaveSetting(key::kSnapshot, QStringLiteral("kept"));
        f.start();
        QCOMPARE(f.child<QLineEdit>("Text1")->text(), stored);
        QCOMPARE(Form1Fixture::stored(key::kOutputFolder), stored);
        QCOMPARE(Form1Fixture::stored(key::kSnapshot), QStringLiteral("kept")); // not rebuilt
    }

    void captionsAndModes() {
        Form1 &window = f.start();
        QCOMPARE(window.objectName(), QStringLiteral("Form1"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Lettrova"));
        QCOMPARE(ApplicationTitle(), QStringLiteral("Lettrova"));
        QVERIFY(!window.windowIcon().isNull());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(window.size(), QSize(536, 434));

        auto *combo = f.child<QComboBox>("Combo1");
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i) {
            entries << combo->itemText(i);
        }
        QCOMPARE(entries, QStringList({"Change case in file(s) to UPPER CASE",
                                       "Change case in file(s) to lower case",
                                       "Change case in file(s) to Proper Case",
                                       "Change case in file(s) to Sentence case"}));
        QCOMPARE(combo->currentText(), QStringLiteral("Change case in file(s) to UPPER CASE"));

        QCOMPARE(f.child<QGroupBox>("Frame1")->title(), QStringLiteral("Case Options"));
        QCOMPARE(f.child<QGroupBox>("Frame2")->title(),
                 QStringLiteral("Save Results To This Folder"));
        QCOMPARE(f.child<QPushButton>("PushButton2")->text(),
                 QStringLiteral("Start Changing Case Of Content Within Files"));
        QCOMPARE(f.child<QPushButton>("PushButton5")->text(),
                 QStringLiteral("Load Sample/Example Files"));
        QCOMPARE(f.child<QPushButton>("PushButton7")->text(), QStringLiteral("..."));
        QCOMPARE(f.child<QProgressBar>("ProgressBar1")->text(), QStringLiteral("Progress Bar"));
        QCOMPARE(f.child<QProgressBar>("ProgressBar1")->value(), 0);
        QCOMPARE(window.pointer(), 0);
    }

    // Places in twips / 15; children of a frame relative to the frame.
    void geometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("list") << "ListView1" << QRect(8, 8, 520, 169);
        QTest::newRow("add files") << "PushButton1" << QRect(8, 183, 256, 27);
        QTest::newRow("add all") << "PushButton3" << QRect(272, 183, 256, 27);
        QTest::newRow("clear") << "PushButton4" << QRect(8, 217, 256, 27);
        QTest::newRow("samples") << "PushButton5" << QRect(272, 217, 256, 27);
        QTest::newRow("case frame") << "Frame1" << QRect(8, 247, 520, 53);
        QTest::newRow("case box in frame") << "Combo1" << QRect(16, 20, 488, 23);
        QTest::newRow("output frame") << "Frame2" << QRect(8, 304, 520, 53);
        QTest::newRow("output box in frame") << "Text1" << QRect(16, 20, 444, 23);
        QTest::newRow("browse in frame") << "PushButton7" << QRect(464, 20, 40, 23);
        QTest::newRow("start") << "PushButton2" << QRect(8, 365, 520, 27);
        QTest::newRow("progress") << "ProgressBar1" << QRect(8, 399, 520, 27);
    }
    void geometry() {
        QFETCH(QString, name);
        QFETCH(QRect, pixels);
        f.start();
        QWidget *widget = f.window->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), pixels);
        f.window->resize(900, 700); // no layout: the controls stay where they are
        QCOMPARE(widget->geometry(), pixels);
    }

    // The window may grow but never shrink below its design, which would clip the controls.
    void cannotShrinkBelowDesign_data() {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("given");
        QTest::newRow("smaller both ways") << QSize(200, 150) << QSize(536, 434);
        QTest::newRow("narrower") << QSize(300, 600) << QSize(536, 600);
        QTest::newRow("lower") << QSize(700, 100) << QSize(700, 434);
        QTest::newRow("larger") << QSize(800, 600) << QSize(800, 600);
    }
    void cannotShrinkBelowDesign() {
        QFETCH(QSize, asked);
        QFETCH(QSize, given);
        Form1 &window = f.start();
        window.show();
        QCOMPARE(window.minimumSize(), QSize(536, 434));
        window.resize(asked);
        QCOMPARE(window.size(), given);
    }

    // Return or Enter on the focused button presses it; each button's first box shows so.
    void returnPressesFocusedButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<Kind>("firstBox");
        QTest::newRow("Add File(s)") << "PushButton1" << int(Qt::Key_Return) << Kind::OpenFiles;
        QTest::newRow("Add All") << "PushButton3" << int(Qt::Key_Return) << Kind::InputBox;
        QTest::newRow("Start") << "PushButton2" << int(Qt::Key_Return) << Kind::Message;
        QTest::newRow("Start, keypad Enter")
            << "PushButton2" << int(Qt::Key_Enter) << Kind::Message;
        QTest::newRow("samples") << "PushButton5" << int(Qt::Key_Return) << Kind::Question;
        QTest::newRow("...") << "PushButton7" << int(Qt::Key_Return) << Kind::PickFolder;
    }
    void returnPressesFocusedButton() {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(Kind, firstBox);
        Form1 &window = f.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *pushButton = window.findChild<QPushButton *>(button);
        pushButton->setFocus(Qt::TabFocusReason);
        QVERIFY(pushButton->hasFocus());
        QTest::keyClick(pushButton, Qt::Key(key));
        QVERIFY(!f.dialogs->calls.isEmpty());
        QCOMPARE(f.dialogs->calls.front().kind, firstBox);
    }

    // Assistive technology hears what the unlabelled controls are.
    void accessibleNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("list") << "ListView1"
                              << "Files to convert";
        QTest::newRow("browse button") << "PushButton7"
                                       << "Browse for the output folder";
        QTest::newRow("progress bar") << "ProgressBar1"
                                      << "Conversion progress";
    }
    void accessibleNames() {
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        f.start();
        QWidget *widget = f.window->findChild<QWidget *>(name);
        QVERIFY(widget);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), spoken);
    }

    // Under a light and a dark colour scheme every caption differs clearly from what lies
    // behind it: the frames' captions, a button's and the output folder's text. With
    // LETTROVA_SCREENSHOTS set, the window is saved there as PNG for a look.
    void captionsReadableUnderPalettes_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void captionsReadableUnderPalettes() {
        QFETCH(bool, dark);
        const QPalette before = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QPalette scheme;
        if (dark) {
            scheme = QPalette(QColor(53, 53, 53), QColor(35, 35, 35));
            scheme.setColor(QPalette::WindowText, QColor(230, 230, 230));
            scheme.setColor(QPalette::Text, QColor(230, 230, 230));
            scheme.setColor(QPalette::ButtonText, QColor(230, 230, 230));
            scheme.setColor(QPalette::Base, QColor(30, 30, 30));
        } else {
            scheme = QPalette(QColor(240, 240, 240), QColor(255, 255, 255));
            scheme.setColor(QPalette::WindowText, Qt::black);
            scheme.setColor(QPalette::Text, Qt::black);
            scheme.setColor(QPalette::ButtonText, Qt::black);
            scheme.setColor(QPalette::Base, Qt::white);
        }
        QApplication::setPalette(scheme);
        SaveSetting(key::kOutputFolder, QStringLiteral("/output/folder/"));
        Form1 &window = f.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = window.grab().toImage();
        const QByteArray folder = qgetenv("LETTROVA_SCREENSHOTS");
        if (!folder.isEmpty()) {
            shot.save(QString::fromLocal8Bit(folder) +
                      (dark ? QStringLiteral("/dark.png") : QStringLiteral("/light.png")));
        }
        // Where each text is drawn, in window coordinates: the frames' caption rows, the left
        // part of a button and of the output box.
        const auto area = [&](const char *name, QRect inside) {
            QWidget *widget = f.window->findChild<QWidget *>(QLatin1String(name));
            return QRect(widget->mapTo(&window, inside.topLeft()), inside.size());
        };
        const QList<QPair<QString, QRect>> texts{
            {"Case Options", area("Frame1", QRect(4, 0, 120, 16))},
            {"Save Results To This Folder", area("Frame2", QRect(4, 0, 200, 16))},
            {"Add File(s)", area("PushButton1", QRect(60, 4, 136, 19))},
            {"output folder", area("Text1", QRect(2, 3, 120, 17))},
        };
        for (const auto &[what, rect] : texts) {
            QVERIFY2(InkContrast(shot, rect) >= 100, qPrintable(what));
        }
    }

    void fonts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("points");
        QTest::newRow("window") << "Form1" << 9.0;
        QTest::newRow("list") << "ListView1" << 9.0;
        QTest::newRow("case box") << "Combo1" << 9.0;
        QTest::newRow("output box") << "Text1" << 9.0;
        QTest::newRow("button") << "PushButton1" << 11.25;
        QTest::newRow("browse button") << "PushButton7" << 11.25;
    }
    void fonts() {
        QFETCH(QString, name);
        QFETCH(double, points);
        f.start();
        QWidget *widget = name == "Form1" ? f.window.get() : f.window->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->font().family(), QStringLiteral("Arial"));
        QCOMPARE(widget->font().pointSizeF(), points);
        QVERIFY(widget->font().bold());
    }

    void tabOrder() {
        f.start();
        QStringList order;
        QWidget *widget = f.child<QWidget>("ListView1");
        for (int i = 0; i < 200 && widget; ++i) {
            if ((widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty()) {
                order << widget->objectName();
            }
            widget = widget->nextInFocusChain();
            if (widget->objectName() == "ListView1") {
                break;
            }
        }
        const QStringList expected{"ListView1",   "Combo1",      "PushButton1",
                                   "PushButton3", "PushButton2", "PushButton4",
                                   "PushButton5", "Text1",       "PushButton7"};
        QCOMPARE(order.mid(0, expected.size()), expected);
    }

    // The hand shows only when its cursor file lies beside the program; the hourglass always.
    void pointerShapes_data() {
        QTest::addColumn<bool>("cursorFile");
        QTest::newRow("cursor file present") << true;
        QTest::newRow("cursor file missing") << false;
    }
    void pointerShapes() {
        QFETCH(bool, cursorFile);
        const QString path = QCoreApplication::applicationDirPath() + "/HAND-M.CUR";
        QFile::remove(path);
        if (cursorFile) {
            QVERIFY(QFile::copy(QFINDTESTDATA("test_form1_startup.cpp"), path));
        }
        Form1 &window = f.start();
        QFile::remove(path);
        QCOMPARE(window.hasHandCursor(), cursorFile);
        window.setPointer(kHourglassPointer);
        QCOMPARE(window.pointer(), 11);
        QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
        window.setPointer(kCustomPointer);
        QCOMPARE(window.pointer(), 99);
        if (!cursorFile) {
            QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        }
        window.setPointer(kDefaultPointer);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(f.dialogs->calls.isEmpty());
    }

    // The store cannot be written (a file stands where its folder belongs): start-up reports
    // the failed save as its step 142 and completes; typing then tells it once, not per key.
    void unwritableStore() {
        QFile blocker(f.settingsDir->filePath("Varnhold"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.start();
        const QStringList reports = f.dialogs->texts(Kind::ErrorReport);
        QVERIFY2(reports.filter("in Quorbel2021/08/31.Form1.Form_Load at line 142").size() == 1,
                 qPrintable(reports.join(" | ")));
        auto *text1 = f.child<QLineEdit>("Text1");
        QVERIFY(text1->text().endsWith('/'));
        QCOMPARE(f.child<QComboBox>("Combo1")->count(), 4);

        f.dialogs->calls.clear();
        QTest::keyClicks(text1, "abc");
        QCOMPARE(f.dialogs->calls.size(), 1);
        QCOMPARE(f.dialogs->calls[0].kind, Kind::Message);
        QVERIFY(f.dialogs->calls[0].text.endsWith("\r\r" + kOutputFolderNotStored));

        QVERIFY(blocker.remove());
        QTest::keyClick(text1, 'd');
        QCOMPARE(Form1Fixture::stored(key::kOutputFolder), text1->text());
        QVERIFY(QDir(blocker.fileName()).removeRecursively());
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // failing again is told again
        blocker.close();
        QTest::keyClicks(text1, "ef");
        QCOMPARE(f.dialogs->texts(Kind::Message).size(), 2);
    }
};

QTEST_MAIN(TestForm1Startup)
#include "test_form1_startup.moc"
