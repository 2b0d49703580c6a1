#include "app/failure.h"
#include "engine/file_system.h"
#include "fixture_tree.h"
#include "folders/file_tests.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lettrova;
using namespace fixture;

// One fixture folder holds every kind of entry; each row names one of them.
class TestFileAttributes : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString at(const QString &name) const { return m_dir->path() + QLatin1Char('/') + name; }

private slots:
    void initTestCase() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(WriteBytes(at("plain.txt")));
        QVERIFY(WriteBytes(at("locked.txt")));
        QVERIFY(QFile::setPermissions(at("locked.txt"), QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(WriteBytes(at(".hidden")));
        QVERIFY(WriteBytes(at(".locked")));
        QVERIFY(QFile::setPermissions(at(".locked"), QFile::ReadOwner));
        QVERIFY(MakeFolder(at("folder")));
        QVERIFY(MakeFolder(at(".dotfolder")));
        QVERIFY(MakeFolder(at("lockedfolder")));
        QVERIFY(QFile::setPermissions(at("lockedfolder"), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(MakeLink(at("plain.txt"), at("filelink")));
        QVERIFY(MakeLink(at("folder"), at("folderlink")));
        QVERIFY(MakeLink(at("nothing"), at("dangling")));
        QVERIFY(MakeFifo(at("pipe")));
    }

    void attributes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        QTest::newRow("file") << "plain.txt" << 32;
        QTest::newRow("no write bit, even for root") << "locked.txt" << 33;
        QTest::newRow("dot-file") << ".hidden" << 34;
        QTest::newRow("read-only dot-file") << ".locked" << 35;
        QTest::newRow("folder") << "folder" << 16;
        QTest::newRow("folder with separator") << "folder/" << 16;
        QTest::newRow("dot-folder") << ".dotfolder" << 18;
        QTest::newRow("folder without write bit") << "lockedfolder" << 17;
        QTest::newRow("link to a file") << "filelink" << 1024 + 32;
        QTest::newRow("link to a folder") << "folderlink" << 1024 + 16;
        QTest::newRow("link to a folder, with separator") << "folderlink/" << 1024 + 16;
        QTest::newRow("dangling link") << "dangling" << 1024;
        QTest::newRow("FIFO") << "pipe" << 0;
    }
    void attributes() {
        QFETCH(QString, name);
        QFETCH(int, value);
        QCOMPARE(FileAttributes(at(name)), value);
    }

    void rootIsAFolder() { QCOMPARE(FileAttributes(QStringLiteral("/")) & ~1, 16); }

    void missingPathFails() {
        try {
            FileAttributes(at("missing"));
            QFAIL("no failure");
        } catch (const Failure &failure) {
            QCOMPARE(failure.description(), QStringLiteral("No such file or directory"));
        }
    }

    void openable_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("openable");
        QTest::newRow("file") << "plain.txt" << true;
        QTest::newRow("read-only file") << "locked.txt" << true;
        QTest::newRow("link to a file") << "filelink" << true;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("link to a folder") << "folderlink" << false;
        QTest::newRow("dangling link") << "dangling" << false;
        QTest::newRow("FIFO, never opened") << "pipe" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("file used as a folder") << "plain.txt/x" << false;
    }
    void openable() {
        QFETCH(QString, path);
        QFETCH(bool, openable);
        QCOMPARE(IsOpenableFile(at(path)), openable);
    }

    void openableOutsideTheFixture_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << "";
        QTest::newRow("device that would block nothing") << "/dev/null";
        QTest::newRow("endless device") << "/dev/zero";
        QTest::newRow("root") << "/";
    }
    void openableOutsideTheFixture() {
        QFETCH(QString, path);
        QVERIFY(!IsOpenableFile(path));
    }
};

QTEST_GUILESS_MAIN(TestFileAttributes)
#include "test_file_attributes.moc"
