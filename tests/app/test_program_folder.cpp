// Where the window finds what comes with it: the installed data folder beside an installed
// program, else the executable's own folder (the build tree).
#include "app/build_config.h"
#include "app/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace lettrova;

class TestProgramFolder : public QObject {
    Q_OBJECT
private slots:
    void installedProgramUsesItsDataFolder() {
        // Any root will do: an unpacked package finds its data as the installed one does.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString programs = root.path() + "/usr/bin";
        const QString data = QDir::cleanPath(programs + "/" + build::kDataFolderFromPrograms);
        QVERIFY(QDir().mkpath(programs));
        QVERIFY(QDir().mkpath(data + "/Samples"));
        QCOMPARE(ProgramFolderFor(programs), data);
        QVERIFY(!ProgramFolderFor(programs).endsWith('/'));
    }
    void buildTreeUsesTheExecutableFolder() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString programs = root.path() + "/build/bin";
        QVERIFY(QDir().mkpath(programs + "/Samples"));
        QCOMPARE(ProgramFolderFor(programs), programs);
    }
    void aFileWhereTheDataFolderWouldBeIsNotIt() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString programs = root.path() + "/bin";
        const QString data = QDir::cleanPath(programs + "/" + build::kDataFolderFromPrograms);
        QVERIFY(QDir().mkpath(programs));
        QVERIFY(QDir().mkpath(QFileInfo(data).path()));
        QFile file(data);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(ProgramFolderFor(programs), programs);
    }
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "test_program_folder.moc"
