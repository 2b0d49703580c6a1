// The dialog layer's texts: line breaks as shown, the picker's answer.
#include "ui/qt_dialogs.h"

#include <QTest>

using namespace lettrova;

class TestDialogTexts : public QObject {
    Q_OBJECT
private slots:
    void displayedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two CRs") << "/a/b.txt\r\rwas not added" << "/a/b.txt\n\nwas not added";
        QTest::newRow("CR LF is one break") << "x\r\nin y\r\rz" << "x\nin y\n\nz";
        QTest::newRow("plain") << "Done." << "Done.";
    }
    void displayedText() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(DisplayedText(text), shown);
    }

    void pickedFolder_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cancel") << "" << "";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("folder") << "/srv/out" << "/srv/out";
        QTest::newRow("trailing separator dropped") << "/srv/out/" << "/srv/out";
    }
    void pickedFolder() {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        QCOMPARE(PickedFolderText(chosen), expected);
    }
};

QTEST_GUILESS_MAIN(TestDialogTexts)
#include "test_dialog_texts.moc"
