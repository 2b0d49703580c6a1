// The dialog layer's texts: line breaks as shown, the picker's answer, the file filter; and the
// progress bar's caption as the style receives it.
#include "filelist/file_list_model.h"
#include "ui/form1.h"
#include "ui/literal_progress_bar.h"
#include "ui/qt_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStyleOptionProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
struct InspectedBar : lettrova::LiteralProgressBar {
    QString styledText() const {
        QStyleOptionProgressBar option;
        initStyleOption(&option);
        return option.text;
    }
};
} // namespace

using namespace lettrova;

class TestDialogTexts : public QObject {
    Q_OBJECT
private slots:
    void displayedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two CRs") << "/a/b.txt\r\rwas not added"
                                 << "/a/b.txt\n\nwas not added";
        QTest::newRow("CR LF is one break") << "x\r\nin y\r\rz"
                                            << "x\nin y\n\nz";
        QTest::newRow("plain") << "Done."
                               << "Done.";
    }
    void displayedText() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(DisplayedText(text), shown);
    }

    void progressTextIsShownLiterally_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("percent p") << "Processing: 50%p.txt";
        QTest::newRow("value and maximum") << "Processing: %v of %m.txt";
        QTest::newRow("double percent") << "100%%.txt";
        QTest::newRow("at rest") << "Progress Bar";
    }
    void progressTextIsShownLiterally() {
        QFETCH(QString, text);
        InspectedBar bar;
        bar.setPercent(50);
        bar.setLiteralText(text);
        QCOMPARE(bar.styledText(), text);
        QCOMPARE(bar.value(), 50);
    }

    // The filter reads "All Files (*.*)" and lists every file, one without a dot too.
    void openFilesFilterShowsStarDotStarAndMatchesAll() {
        QTemporaryDir dir;
        for (const char *name : {"a.txt", "README"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QFileDialog dialog(nullptr, QString(), dir.path(),
                           OpenFilesNameFilter(QStringLiteral("All Files (*.*)")));
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
        auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QCOMPARE(types->currentText(), QStringLiteral("All Files (*.*)"));
        QCOMPARE(dialog.nameFilters(), QStringList{"All Files (*.*) (*)"});
        auto *files = dialog.findChild<QFileSystemModel *>(QStringLiteral("qt_filesystem_model"));
        QVERIFY(files);
        dialog.show();
        for (const char *name : {"a.txt", "README"}) {
            const QString path = dir.filePath(name);
            QTRY_VERIFY(files->index(path).isValid());
            QTRY_VERIFY(files->flags(files->index(path)) & Qt::ItemIsEnabled);
        }
        // The plain "*.*" pattern would have left the dotless name out.
        dialog.setNameFilter(QStringLiteral("All Files (*.*)"));
        QTRY_VERIFY(!(files->flags(files->index(dir.filePath("README"))) & Qt::ItemIsEnabled) ||
                    !files->index(dir.filePath("README")).isValid());
    }

    // Names typed into the real open-files dialog, a relative one below its folder and quoted
    // full paths from other folders, all join the list in the order typed.
    void addFilesTakesTypedNamesFromSeveralFolders() {
        QTemporaryDir settings;
        QTemporaryDir dir;
        QVERIFY(settings.isValid() && dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        QVERIFY(QDir().mkpath(dir.filePath("sub")) && QDir().mkpath(dir.filePath("other")));
        for (const char *name : {"a.txt", "sub/x.txt", "other/y.txt"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QtDialogs dialogs;
        Form1 window(dialogs);
        dialogs.setParentWindow(&window);
        window.show();
        // Types into the dialog once it shows; closes any message box and keeps its text.
        QTimer typist;
        QStringList messages;
        bool typed = false;
        int ticks = 0;
        typist.setInterval(20);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (!widget->isVisible()) {
                    continue;
                }
                if (auto *box = qobject_cast<QMessageBox *>(widget)) {
                    messages << box->text();
                    box->accept();
                    return;
                }
                auto *dialog = qobject_cast<QFileDialog *>(widget);
                if (dialog == nullptr || typed) {
                    continue;
                }
                // Typed only once the dialog has listed its folder: the listing runs on a
                // thread of its own and may reset the name box when it arrives.
                auto *files =
                    dialog->findChild<QFileSystemModel *>(QStringLiteral("qt_filesystem_model"));
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(files && name);
                if (++ticks > 3000) { // a minute: give up rather than hang
                    dialog->reject();
                    return;
                }
                // It may open where an earlier dialog was; then it is moved to the folder.
                if (QDir(dialog->directory()) != QDir(dir.path())) {
                    dialog->setDirectory(dir.path());
                    return;
                }
                if (files->rowCount(files->index(dir.path())) < 3) {
                    return;
                }
                const QString names = QStringLiteral("\"sub/x.txt\" \"a.txt\" \"%1\"")
                                          .arg(dir.filePath("other/y.txt"));
                name->setFocus();
                name->clear();
                QTest::keyClicks(name, names);
                if (name->text() != names) {
                    return; // taken again at the next turn
                }
                typed = true;
                QTest::keyClick(name, Qt::Key_Return);
                if (dialog->isVisible()) {
                    qWarning() << "the dialog did not take" << name->text();
                    dialog->reject();
                }
                return;
            }
        });
        typist.start();
        window.findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();

        QStringList items;
        for (int i = 1; i <= window.fileList().ItemCount(); ++i) {
            items << window.fileList().ItemPath(i);
        }
        QVERIFY(typed);
        QCOMPARE(messages, QStringList());
        QCOMPARE(items, (QStringList{dir.filePath("sub/x.txt"), dir.filePath("a.txt"),
                                     dir.filePath("other/y.txt")}));
    }
};

QTEST_MAIN(TestDialogTexts)
#include "test_dialog_texts.moc"
