// The window's helpers that need no window: the title rule, the file dialog's answer form and
// the path check of "Add File(s)".
#include "app/application_title.h"
#include "engine/file_system.h"
#include "filelist/file_selection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lettrova;

class TestWindowCoreHelpers : public QObject {
    Q_OBJECT
private slots:
    void shortenTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << "Lettrova"
                               << "Lettrova";
        const QString forty = QStringLiteral("Lettrova changes the case of whole files");
        QCOMPARE(forty.size(), 40);
        QTest::newRow("exactly 40") << forty << forty;
        QTest::newRow("41 cut at last blank") << forty + "!"
                                              << "Lettrova changes the case of whole";
        QTest::newRow("several words go")
            << "Lettrova changes the letter case of the whole content of files"
            << "Lettrova changes the letter case of the";
        QTest::newRow("blank right after 40") << QString(40, 'a') + " b" << QString(40, 'a');
        QTest::newRow("no blank stays whole") << QString(45, 'x') << QString(45, 'x');
        QTest::newRow("empty") << ""
                               << "";
    }
    void shortenTitle() {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(ShortenTitle(title), expected);
    }

    void selectionForm_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("expected");
        const QChar nul(u'\0');
        QTest::newRow("cancel") << QStringList() << QString();
        QTest::newRow("one file") << QStringList{"/srv/a.txt"} << "/srv/a.txt";
        QTest::newRow("one file in root") << QStringList{"/a.txt"} << "/a.txt";
        QTest::newRow("several") << QStringList{"/srv/t/a.txt", "/srv/t/b"}
                                 << "/srv/t" + QString(nul) + "a.txt" + nul + "b";
        QTest::newRow("several in root")
            << QStringList{"/a", "/b.txt"} << "/" + QString(nul) + "a" + nul + "b.txt";
    }
    void selectionForm() {
        QFETCH(QStringList, paths);
        QFETCH(QString, expected);
        QCOMPARE(FileSelectionForm(paths), expected);
    }

    void unreadablePath_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("file") << "a.txt" << false;
        QTest::newRow("folder") << "sub" << false;
        QTest::newRow("dangling link") << "dangling" << false; // the link itself is readable
        QTest::newRow("missing") << "gone.txt" << true;
        QTest::newRow("inside a file") << "a.txt/x" << true;
        QTest::newRow("nul in name") << QString("a.txt") + QChar(u'\0') + "x" << true;
        QTest::newRow("empty") << "<empty>" << true;
    }
    void unreadablePath() {
        QFETCH(QString, relative);
        QFETCH(bool, unreadable);
        QTemporaryDir dir;
        QFile file(dir.filePath("a.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
        const QString path = relative == "<empty>" ? QString() : dir.path() + "/" + relative;
        QCOMPARE(IsUnreadablePath(path), unreadable);
    }
};

QTEST_GUILESS_MAIN(TestWindowCoreHelpers)
#include "test_window_core_helpers.moc"
