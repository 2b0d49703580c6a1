#include "folders/file_tests.h"
#include "folders/folder_picker_rules.h"
#include "folders/wildcard.h"

#include <QTest>

using namespace lettrova;

class TestNameRules : public QObject {
    Q_OBJECT
private slots:
    // Patterns as "Add All File(s) In Folder" builds them: "*." followed by the typed answer.
    void wildcard_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("* answer, no dot") << "*.*"
                                          << "README" << true;
        QTest::newRow("* answer, many dots") << "*.*"
                                             << "a.b.c" << true;
        QTest::newRow("* answer, dot-file") << "*.*"
                                            << ".profile" << true;
        QTest::newRow("txt, other case") << "*.txt"
                                         << "A.TXT" << true;
        QTest::newRow("txt, later extension") << "*.txt"
                                              << "a.txt.bak" << false;
        QTest::newRow("txt, no dot") << "*.txt"
                                     << "txt" << false;
        QTest::newRow("txt, bare extension") << "*.txt"
                                             << ".txt" << true;
        QTest::newRow(".txt answer, double dot") << "*..txt"
                                                 << "a..txt" << true;
        QTest::newRow(".txt answer, single dot") << "*..txt"
                                                 << "a.txt" << false;
        QTest::newRow("*.txt answer, two dots") << "*.*.txt"
                                                << "a.b.txt" << true;
        QTest::newRow("*.txt answer, one dot") << "*.*.txt"
                                               << "a.txt" << false;
        QTest::newRow("? one character") << "*.?"
                                         << "a.c" << true;
        QTest::newRow("? never empty") << "*.?"
                                       << "a." << false;
        QTest::newRow("? not two") << "*.?"
                                   << "a.cc" << false;
        QTest::newRow("? one code point beyond the BMP") << "?"
                                                         << "\U0001F600" << true;
        QTest::newRow("non-ASCII case") << "*.ÄBC"
                                        << "x.äbc" << true;
        QTest::newRow("star in the name is a character") << "a*"
                                                         << "a*b" << true;
        QTest::newRow("no star means whole name") << "abc"
                                                  << "abcd" << false;
        QTest::newRow("empty pattern, empty name") << ""
                                                   << "" << true;
        QTest::newRow("empty pattern, a name") << ""
                                               << "a" << false;
        QTest::newRow("star must backtrack") << "*ab*ab"
                                             << "xabyabab" << true;
        QTest::newRow("star cannot invent") << "*ab*ab"
                                            << "xabyab_a" << false;
    }
    void wildcard() {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(WildcardMatches(pattern, name), matches);
    }

    // Many stars against a long name that almost matches: a backtracking matcher would take
    // exponential time here; the test would then hang until ctest's timeout.
    void wildcardStaysLinear() {
        const QString pattern = QString(QStringLiteral("*a")).repeated(40) + QLatin1Char('b');
        const QString name = QString(10000, QLatin1Char('a'));
        QVERIFY(!WildcardMatches(pattern, name));
        QVERIFY(WildcardMatches(pattern, name + QLatin1Char('b')));
    }

    void badCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bad");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("plain") << "Report 2024 (final)" << false;
        QTest::newRow("accented and beyond") << "Café über 東京 \U0001F600" << false;
        QTest::newRow("control 1") << QStringLiteral("a\x01") << true;
        QTest::newRow("tab") << "a\tb" << true;
        QTest::newRow("31") << QString(QChar(31)) << true;
        QTest::newRow("32 space") << " " << false;
        QTest::newRow("126 tilde") << "~" << false;
        QTest::newRow("127 DEL") << QString(QChar(127)) << true;
        QTest::newRow("159") << QString(QChar(159)) << true;
        QTest::newRow("160 no-break space") << QString(QChar(160)) << false;
        QTest::newRow("question mark") << "why?" << true;
        QTest::newRow("replacement character") << QString(QChar(0xFFFD)) << true;
    }
    void badCharacters() {
        QFETCH(QString, name);
        QFETCH(bool, bad);
        QCOMPARE(HasBadCharacters(name), bad);
    }

    void pickerResult_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("result");
        QTest::newRow("cancel") << ""
                                << "";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("root doubled") << "//"
                                      << "/";
        QTest::newRow("folder") << "/home/ann/Texts"
                                << "/home/ann/Texts";
        QTest::newRow("trailing separator") << "/home/ann/Texts/"
                                            << "/home/ann/Texts";
        QTest::newRow("doubles") << "//home//ann///Texts//"
                                 << "/home/ann/Texts";
        QTest::newRow("dots are names") << "/srv/a..b/."
                                        << "/srv/a..b/.";
    }
    void pickerResult() {
        QFETCH(QString, chosen);
        QFETCH(QString, result);
        QCOMPARE(PickerResult(chosen), result);
    }

    void outputFolderText_data() {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("text");
        QTest::newRow("root gets no second separator") << "/"
                                                       << "/";
        QTest::newRow("folder") << "/data/out"
                                << "/data/out/";
        QTest::newRow("already ends in separator") << "/data/out/"
                                                   << "/data/out/";
    }
    void outputFolderText() {
        QFETCH(QString, picked);
        QFETCH(QString, text);
        QCOMPARE(OutputFolderText(picked), text);
    }
};

QTEST_GUILESS_MAIN(TestNameRules)
#include "test_name_rules.moc"
