#include "engine/native_names.h"

#include <QTest>

using namespace lettrova;

// A path's bytes carried through QString and back: every name the file system can hold comes
// back byte for byte, and valid UTF-8 reads as its text.
class TestNativeNames : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readsAsUtf8");
        QTest::newRow("ascii") << QByteArray("/tmp/a.txt") << true;
        QTest::newRow("accented") << QByteArray("/tmp/caf\xC3\xA9.txt") << true;
        // U+1F4C1: its UTF-16 low half (U+DCC1) lies in the range that stands for one byte.
        QTest::newRow("character beyond the BMP")
            << QByteArray("/tmp/\xF0\x9F\x93\x81.txt") << true;
        QTest::newRow("Latin-1 byte") << QByteArray("/tmp/caf\xE9.txt") << false;
        QTest::newRow("byte 0xFF") << QByteArray("/tmp/\xFF") << false;
        QTest::newRow("cut sequence, then a character beyond the BMP")
            << QByteArray("/tmp/\xC3-\xF0\x9F\x93\x81") << false;
    }
    void roundTrip() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readsAsUtf8);
        const QString text = native::PathText(bytes);
        QCOMPARE(native::PathBytes(text), bytes);
        if (readsAsUtf8) {
            QCOMPARE(text, QString::fromUtf8(bytes));
        }
    }
};

QTEST_GUILESS_MAIN(TestNativeNames)
#include "test_native_names.moc"
