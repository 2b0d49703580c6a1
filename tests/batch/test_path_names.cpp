#include "batch/path_names.h"
#include "engine/file_system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace lettrova;

class TestPathNames : public QObject {
    Q_OBJECT

private slots:
    void fileNameOfPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("full path") << "/home/a/notes.txt"
                                   << "notes.txt";
        QTest::newRow("no separator") << "notes.txt"
                                      << "notes.txt";
        QTest::newRow("ends in a separator") << "/home/a/"
                                             << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("doubled separator") << "/out//x.txt"
                                           << "x.txt";
        QTest::newRow("backslash is part of the name") << "/in/a\\b.txt"
                                                       << "a\\b.txt";
    }
    void fileNameOfPath() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(FileNameOfPath(path), name);
    }

    // Links are followed; anything that is not a folder, or cannot be read, answers false.
    void isFolder_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("folder");
        QTest::newRow("folder") << "dir" << true;
        QTest::newRow("folder with trailing slash") << "dir/" << true;
        QTest::newRow("link to a folder") << "dirlink" << true;
        QTest::newRow("file") << "file" << false;
        QTest::newRow("link to a file") << "filelink" << false;
        QTest::newRow("dangling link") << "dangling" << false;
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("below a file") << "file/dir" << false;
        QTest::newRow("empty text") << "<empty>" << false;
    }
    void isFolder() {
        QFETCH(QString, entry);
        QFETCH(bool, folder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path() + QLatin1Char('/');
        QVERIFY(QDir().mkdir(base + "dir"));
        QFile file(base + "file");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(base + "dir", base + "dirlink"));
        QVERIFY(QFile::link(base + "file", base + "filelink"));
        QVERIFY(QFile::link(base + "gone", base + "dangling"));
        QCOMPARE(::mkfifo(QFile::encodeName(base + "fifo").constData(), 0600), 0);

        QCOMPARE(IsFolder(entry == "<empty>" ? QString() : base + entry), folder);
    }
};

QTEST_GUILESS_MAIN(TestPathNames)
#include "test_path_names.moc"
