// Cases that need a process of their own: a folder that cannot be listed (privileges dropped to
// "nobody", since root may list everything) and a very deep tree under a low open-file limit.

#include "fixture_tree.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace fixture;

namespace {

struct ChildResult {
    bool finished = false;
    int exitCode = -1;
    QStringList files;
    QStringList reports;
};

ChildResult RunChild(const QStringList &prefix, const QStringList &arguments) {
    QProcess process;
    QStringList command = prefix;
    command << QStringLiteral(FOLDER_SCAN_CHILD) << arguments;
    process.start(command.front(), command.mid(1));
    ChildResult result;
    result.finished = process.waitForFinished(120000);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    const QString error = QString::fromUtf8(process.readAllStandardError());
    if (!error.isEmpty()) {
        qWarning("child: %s", qPrintable(error));
    }
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(QLatin1String("FILE "))) {
            result.files << line.mid(5);
        } else if (line.startsWith(QLatin1String("REPORT "))) {
            result.reports << line.mid(7);
        }
    }
    return result;
}

const QStringList kAsNobody{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                            QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};

bool OnlyOwnerMayEnter(const QString &folder) {
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class TestFolderScanChild : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString at(const QString &relative) const {
        return m_dir->path() + QLatin1Char('/') + relative;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Folders "nobody" cannot list vanish with everything below them, silently, while their
    // siblings stay; two such failures in one level are handled alike. A folder of 260 characters
    // or more is kept by the scan without being listed; when its files cannot be listed either,
    // "Add All File(s) In Folder" reports step 124 and goes on, while a drop skips it.
    void unlistableFolders_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("guarded");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("reports");
        const QStringList reachable{"top/a.txt", "top/sibling/s.txt", "top/sibling/under/u.txt"};
        const QString denied124 =
            QStringLiteral("124 Permission denied | ") + lettrova::location::kAddAll;
        QTest::newRow("drop") << "top" << false << reachable << QStringList();
        QTest::newRow("add all") << "top" << true << reachable << QStringList{denied124};
        QTest::newRow("chosen folder locked, drop")
            << "top/locked" << false << QStringList() << QStringList();
        QTest::newRow("chosen folder locked, add all")
            << "top/locked" << true << QStringList() << QStringList();
    }
    void unlistableFolders() {
        QFETCH(QString, start);
        QFETCH(bool, guarded);
        QFETCH(QStringList, files);
        QFETCH(QStringList, reports);
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ReadOther |
                                                         QFile::ExeOther));
        for (const char *folder :
             {"top", "top/locked", "top/locked/inner", "top/shut", "top/sibling",
              "top/sibling/under", "top/sibling/closed", "top/sibling/unsearchable"}) {
            QVERIFY(MakeFolder(at(folder)));
        }
        for (const char *file : {"top/a.txt", "top/locked/secret.txt", "top/locked/inner/d.txt",
                                 "top/shut/x.txt", "top/sibling/s.txt", "top/sibling/under/u.txt",
                                 "top/sibling/closed/c.txt", "top/sibling/unsearchable/n.txt"}) {
            QVERIFY(WriteBytes(at(file)));
        }
        // Listable but not searchable: its names can be read, the files' status cannot.
        QVERIFY(QFile::setPermissions(at("top/sibling/unsearchable"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther));
        // A locked folder whose path reaches 260 characters, below an open one.
        const qsizetype pad = 259 - at("top/").size() - 1;
        const QString longFolder = at("top/") + QString(pad + 1, QLatin1Char('L'));
        QCOMPARE(longFolder.size() + 1, 260);
        QVERIFY(MakeFolder(longFolder));
        QVERIFY(WriteBytes(longFolder + "/hidden-from-nobody.txt"));
        for (const QString &folder :
             {at("top/locked"), at("top/shut"), at("top/sibling/closed"), longFolder}) {
            QVERIFY(OnlyOwnerMayEnter(folder));
        }

        QStringList arguments;
        if (guarded) {
            arguments << QStringLiteral("--guarded");
        }
        arguments << at(start) << QStringLiteral("*.*");
        const ChildResult result = RunChild(kAsNobody, arguments);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QStringList found = result.files;
        found.sort();
        QStringList expected;
        for (const QString &file : files) {
            expected << at(file);
        }
        QCOMPARE(found, expected);
        QCOMPARE(result.reports, reports);
    }

    // 1,500 levels under an open-file limit of 20: the walk holds no folder open across levels,
    // ends, and lists every level down to the first folder whose path reaches 260 characters.
    void deepTreeUnderLowFileLimit() {
        const QString base = m_dir->path() + QLatin1Char('/');
        QString folder = base;
        QStringList expected;
        for (int level = 0; level <= 1500; ++level) {
            if (level > 0) {
                folder += QStringLiteral("d/");
                QVERIFY(MakeFolder(folder));
            }
            QVERIFY(WriteBytes(folder + "f"));
            if (folder.size() < 260 + 2) { // the first folder of 260 or more is still listed
                expected << folder + "f";
            }
        }
        QVERIFY(expected.size() > 100);
        const ChildResult result = RunChild({}, {QStringLiteral("--nofile"), QStringLiteral("20"),
                                                 m_dir->path(), QStringLiteral("*.*")});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.files, expected);
        QVERIFY(result.reports.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFolderScanChild)
#include "test_folder_scan_child.moc"
