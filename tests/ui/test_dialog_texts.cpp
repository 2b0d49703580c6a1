// The dialog layer's texts: line breaks as shown, the picker's answer, the file filter; and the
// progress bar's caption as the style receives it.
#include "ui/literal_progress_bar.h"
#include "ui/qt_dialogs.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QStyleOptionProgressBar>
#include <QTemporaryDir>
#include <QTest>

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
};

QTEST_MAIN(TestDialogTexts)
#include "test_dialog_texts.moc"
