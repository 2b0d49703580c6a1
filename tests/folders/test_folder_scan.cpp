#include "app/failure.h"
#include "app/pending_events.h"
#include "fixture_tree.h"
#include "folders/folder_files.h"
#include "folders/subfolder_scan.h"
#include "folders/tree_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <memory>

using namespace lettrova;
using namespace fixture;

namespace {

QStringList TreeFiles(const QString &folder, const QString &pattern, ErrorReporter &reporter) {
    QStringList paths;
    AppendTreeFiles(folder, pattern, reporter, [&paths](const QString &path) { paths << path; });
    return paths;
}

QStringList TreeFiles(const QString &folder, const QString &pattern = QStringLiteral("*.*")) {
    RecordingReporter reporter;
    const QStringList paths = TreeFiles(folder, pattern, reporter);
    if (!reporter.entries.isEmpty()) {
        qWarning() << "unexpected report:" << reporter.entries.front().description;
    }
    return paths;
}

// Runs `action` at the scan's next pause for pending events.
void AtNextPendingEvents(std::function<void()> action) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action),
                              Qt::QueuedConnection);
}

bool MakeRawFolder(const QByteArray &path) {
    return ::mkdir(path.constData(), 0755) == 0;
}

} // namespace

class TestFolderScan : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString top() const { return m_dir->path(); }
    QString at(const QString &relative) const { return top() + QLatin1Char('/') + relative; }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { ResetProgramEndRequest(); }

    // Folders come level by level, each parent's sub-folders in the directory's own order; the
    // chosen folder's files come first, then each folder's files in listing order.
    void breadthFirstOrder() {
        for (const char *folder :
             {"d1", "d2", "d3", "d1/e2", "d1/e1", "d3/e3", "d1/e1/g1", "d3/e3/g2", "d3/e3/g2/h1"}) {
            QVERIFY(MakeFolder(at(folder)));
            QVERIFY(WriteBytes(at(folder + QStringLiteral("/f.txt"))));
        }
        for (const char *file : {"r2.txt", "r1.txt", "r3"}) {
            QVERIFY(WriteBytes(at(file)));
        }
        const QStringList expectedFolders = BreadthFirstFolders(top() + QLatin1Char('/'));
        QStringList folders{top() + QLatin1Char('/')};
        RecordingReporter reporter;
        GetSubDirectories2016(folders, true, reporter);
        QCOMPARE(folders, expectedFolders);
        QVERIFY(reporter.entries.isEmpty());

        QStringList expectedFiles;
        for (const QString &folder : expectedFolders) {
            for (const QString &name : ListingOrder(folder, false)) {
                expectedFiles << folder + name;
            }
        }
        QCOMPARE(expectedFiles.size(), 12);
        QCOMPARE(QFileInfo(expectedFiles[2]).path(), top()); // the chosen folder's own first
        QCOMPARE(TreeFiles(top()), expectedFiles);
    }

    void oneLevelOnly() {
        QVERIFY(MakeFolder(at("a")));
        QVERIFY(MakeFolder(at("a/b")));
        QStringList folders{top() + QLatin1Char('/')};
        RecordingReporter reporter;
        GetSubDirectories2016(folders, false, reporter);
        QCOMPARE(folders, QStringList({top() + "/", top() + "/a/"}));
    }

    // Every kind of entry in one folder and in a sub-folder: only the rows marked are added.
    void fileFilters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("added");
        QTest::newRow("plain file") << "a.txt" << true;
        QTest::newRow("no extension") << "README" << true;
        QTest::newRow("dot-file, 34") << ".hidden" << false;
        QTest::newRow("read-only dot-file, 35") << ".locked" << true;
        QTest::newRow("tilde file") << "~temp.txt" << false;
        QTest::newRow("FIFO") << "pipe" << false;
        QTest::newRow("link to a file") << "filelink" << true;
        QTest::newRow("link to /dev/null") << "devnull" << false;
        QTest::newRow("link to /dev/zero") << "devzero" << false;
        QTest::newRow("dangling link") << "dangling" << false;
        QTest::newRow("question mark in a file name") << "why?.txt" << true;
    }
    void fileFilters() {
        QFETCH(QString, name);
        QFETCH(bool, added);
        for (const QString &folder : {top(), at("sub")}) {
            if (folder != top()) {
                QVERIFY(MakeFolder(folder));
            }
            const QString base = folder + QLatin1Char('/');
            QVERIFY(WriteBytes(base + "a.txt") && WriteBytes(base + "README") &&
                    WriteBytes(base + ".hidden") && WriteBytes(base + ".locked") &&
                    WriteBytes(base + "~temp.txt") && WriteBytes(base + "why?.txt"));
            QVERIFY(QFile::setPermissions(base + ".locked", QFile::ReadOwner));
            QVERIFY(MakeFifo(base + "pipe"));
            QVERIFY(MakeLink(base + "a.txt", base + "filelink"));
            QVERIFY(MakeLink("/dev/null", base + "devnull"));
            QVERIFY(MakeLink("/dev/zero", base + "devzero"));
            QVERIFY(MakeLink(base + "missing", base + "dangling"));
        }
        const QStringList paths = TreeFiles(top());
        QCOMPARE(paths.count(at(name)), added ? 1 : 0);
        QCOMPARE(paths.count(at("sub/" + name)), added ? 1 : 0);
    }

    // A file that goes after the scan listed its folder, before it joins the list, is skipped:
    // the first file's arrival removes the others, in both forms of the expansion.
    void fileGoneBeforeItJoins_data() {
        QTest::addColumn<bool>("guarded");
        QTest::newRow("drop") << false;
        QTest::newRow("Add All, guarded steps") << true;
    }
    void fileGoneBeforeItJoins() {
        QFETCH(bool, guarded);
        const QStringList names{"a.txt", "b.txt", "c.txt"};
        for (const QString &name : names) {
            QVERIFY(WriteBytes(at(name)));
        }
        QStringList joined;
        const auto append = [&](const QString &path) {
            if (joined.isEmpty()) {
                for (const QString &name : names) {
                    if (at(name) != path) {
                        QFile::remove(at(name));
                    }
                }
            }
            joined << path;
        };
        RecordingReporter reporter;
        if (guarded) {
            GuardedProcedure steps(reporter, QStringLiteral("test"));
            AppendTreeFiles(top(), QStringLiteral("*.*"), reporter, steps, append);
        } else {
            AppendTreeFiles(top(), QStringLiteral("*.*"), reporter, append);
        }
        QCOMPARE(joined.size(), 1);
        QVERIFY(QFileInfo::exists(joined.front()));
        QCOMPARE(reporter.entries.size(), 0);
    }

    void patterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("* answer") << "*.*" << QStringList{"A.TXT", "a.txt.bak", "README", "x..txt"};
        QTest::newRow("txt answer") << "*.txt" << QStringList{"A.TXT", "x..txt"};
        QTest::newRow(".txt answer") << "*..txt" << QStringList{"x..txt"};
        QTest::newRow("*.txt answer") << "*.*.txt" << QStringList{"x..txt"};
        QTest::newRow("doc answer") << "*.doc" << QStringList{};
    }
    void patterns() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, names);
        for (const char *name : {"A.TXT", "a.txt.bak", "README", "x..txt"}) {
            QVERIFY(WriteBytes(at(name)));
        }
        QStringList found = GetFolderFiles(top(), pattern);
        found.sort();
        names.sort();
        QCOMPARE(found, names);
    }

    // The listing has no handling of its own: its caller reports what the system said.
    void folderFilesOfAMissingFolderFail() {
        try {
            GetFolderFiles(at("missing"), QStringLiteral("*.*"));
            QFAIL("no failure");
        } catch (const Failure &failure) {
            QCOMPARE(failure.description(), QStringLiteral("No such file or directory"));
        }
    }

    // A link to a folder elsewhere is walked; links back to the folder itself or to any folder
    // above it (also above the chosen one) are neither listed nor walked, so each file comes once.
    void linkedFolders() {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        QVERIFY(WriteBytes(elsewhere.path() + "/o.txt"));
        QVERIFY(MakeFolder(elsewhere.path() + "/inner"));
        QVERIFY(WriteBytes(elsewhere.path() + "/inner/i.txt"));
        QVERIFY(WriteBytes(at("t.txt")));
        QVERIFY(MakeFolder(at("sub")));
        QVERIFY(WriteBytes(at("sub/s.txt")));
        QVERIFY(MakeLink(elsewhere.path(), at("elsewhere")));
        QVERIFY(MakeLink(".", at("self")));
        QVERIFY(MakeLink("..", at("up")));
        QVERIFY(MakeLink("..", at("sub/back")));
        QVERIFY(MakeLink(".", at("sub/here")));
        QVERIFY(MakeLink(top(), at("sub/top")));
        QVERIFY(MakeLink("loop2", at("loop1")));
        QVERIFY(MakeLink("loop1", at("loop2")));

        QStringList found = TreeFiles(top());
        found.sort();
        QStringList expected{at("elsewhere/inner/i.txt"), at("elsewhere/o.txt"), at("sub/s.txt"),
                             at("t.txt")};
        QCOMPARE(found, expected);
    }

    // Links that fan out, each folder holding two links to the next, reach the last folder by
    // 2^31 paths: each real folder is entered once, later paths to it are left out, and each
    // file comes once (the walk used to take minutes and gigabytes here).
    void linksThatFanOut() {
        QTemporaryDir chain;
        QVERIFY(chain.isValid());
        constexpr int kDepth = 31;
        for (int i = 0; i < kDepth; ++i) {
            const QString folder = chain.path() + QStringLiteral("/d%1").arg(i);
            QVERIFY(MakeFolder(folder));
            QVERIFY(WriteBytes(folder + QStringLiteral("/f.txt")));
            if (i > 0) {
                const QString previous = chain.path() + QStringLiteral("/d%1").arg(i - 1);
                QVERIFY(MakeLink(folder, previous + QStringLiteral("/a")));
                QVERIFY(MakeLink(folder, previous + QStringLiteral("/b")));
            }
        }
        RecordingReporter reporter;
        QStringList folders{chain.path() + QStringLiteral("/d0/")};
        GetSubDirectories2016(folders, true, reporter);
        QCOMPARE(folders.size(), kDepth);
        QCOMPARE(TreeFiles(chain.path() + QStringLiteral("/d0")).size(), kDepth);
    }

    // A name whose bytes are not UTF-8 cannot be named again from a QString: such files and
    // folders are skipped, never turned into U+FFFD paths.
    void namesThatAreNotUtf8() {
        const QByteArray base = QFile::encodeName(top());
        QVERIFY(MakeRawFolder(base + "/bad\xff"));
        QVERIFY(WriteBytes(QString::fromUtf8(base + "/good.txt")));
        QVERIFY(::close(::creat(base + "/bad\xff/inside.txt", 0644)) == 0);
        QVERIFY(::close(::creat(base + "/bad\xfe.txt", 0644)) == 0);
        QVERIFY(::close(::creat(base + "/overlong\xc0\xaf.txt", 0644)) == 0);

        QCOMPARE(TreeFiles(top()), QStringList{at("good.txt")});
        QStringList folders{top() + QLatin1Char('/')};
        RecordingReporter reporter;
        GetSubDirectories2016(folders, true, reporter);
        QCOMPARE(folders, QStringList{top() + QLatin1Char('/')});

        // QTemporaryDir cannot remove what it cannot name either.
        QCOMPARE(::unlink(base + "/bad\xff/inside.txt"), 0);
        QCOMPARE(::rmdir(base + "/bad\xff"), 0);
        QCOMPARE(::unlink(base + "/bad\xfe.txt"), 0);
        QCOMPARE(::unlink(base + "/overlong\xc0\xaf.txt"), 0);
    }

    void folderNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("walked");
        QTest::newRow("question mark") << "a?b" << false;
        QTest::newRow("control character") << "a\x01" << false;
        QTest::newRow("DEL") << "a\x7f" << false;
        QTest::newRow("C1 control") << QStringLiteral("a\u0085") << false;
        QTest::newRow("replacement character") << QStringLiteral("a\uFFFD") << false;
        QTest::newRow("no-break space") << QStringLiteral("a\u00A0") << true;
        QTest::newRow("dot-folder, 18") << ".cache" << true;
        QTest::newRow("tilde folder") << "~old" << true;
    }
    void folderNames() {
        QFETCH(QString, name);
        QFETCH(bool, walked);
        QVERIFY(MakeFolder(at(name)));
        QVERIFY(MakeFolder(at(name + "/below")));
        QVERIFY(WriteBytes(at(name + "/f.txt")));
        QVERIFY(WriteBytes(at(name + "/below/g.txt")));
        const QStringList expected =
            walked ? QStringList{at(name + "/f.txt"), at(name + "/below/g.txt")} : QStringList{};
        QCOMPARE(TreeFiles(top()), expected);
    }

    // A folder path of 259 characters is walked; one of 260 is listed but nothing below it.
    void pathLengthLimit() {
        const QString base = top() + QLatin1Char('/');
        const qsizetype nameLength = 259 - base.size() - 1;
        QVERIFY(nameLength > 0);
        const QString walked = base + QString(nameLength, QLatin1Char('w')) + QLatin1Char('/');
        const QString stopped = base + QString(nameLength + 1, QLatin1Char('s')) + QLatin1Char('/');
        QCOMPARE(walked.size(), 259);
        QCOMPARE(stopped.size(), 260);
        for (const QString &folder : {walked, stopped}) {
            QVERIFY(MakeFolder(folder));
            QVERIFY(MakeFolder(folder + "c"));
            QVERIFY(WriteBytes(folder + "f.txt"));
        }
        QStringList folders{base};
        RecordingReporter reporter;
        GetSubDirectories2016(folders, true, reporter);
        QVERIFY(folders.contains(walked));
        QVERIFY(folders.contains(walked + "c/"));
        QVERIFY(folders.contains(stopped));
        QVERIFY(!folders.contains(stopped + "c/"));
        const QStringList files = TreeFiles(top());
        QVERIFY(files.contains(stopped + "f.txt"));
    }

    // The root enters as "//"; its entries keep the doubled separator.
    void rootFolder() {
        QStringList folders{QStringLiteral("//")};
        RecordingReporter reporter;
        GetSubDirectories2016(folders, false, reporter);
        QCOMPARE(folders.front(), QStringLiteral("//"));
        QVERIFY(folders.contains(QStringLiteral("//tmp/")));
        QVERIFY(reporter.entries.isEmpty());
    }

    // A folder that vanishes while the scan lets events run: the attribute step is reported with
    // the scan's own location, and the listing rule then drops the folder.
    void failureReportedWithScanLocation() {
        QVERIFY(MakeFolder(at("chosen")));
        QVERIFY(WriteBytes(at("chosen/f.txt")));
        const QString chosen = at("chosen");
        AtNextPendingEvents([&] { QVERIFY(QDir().rename(chosen, at("moved"))); });
        RecordingReporter reporter;
        const QStringList files = TreeFiles(chosen, QStringLiteral("*.*"), reporter);
        QVERIFY(files.isEmpty());
        QCOMPARE(reporter.entries.size(), 1);
        QCOMPARE(reporter.entries[0].location, location::kFolderScan);
        QCOMPARE(reporter.entries[0].description, QStringLiteral("No such file or directory"));
        QCOMPARE(reporter.entries[0].step, 116);
    }

    // Closing the window during a scan ends it at its next pause; nothing more is added.
    void stopsWhenTheProgramEnds() {
        for (const char *folder : {"a", "a/b", "c"}) {
            QVERIFY(MakeFolder(at(folder)));
            QVERIFY(WriteBytes(at(folder + QStringLiteral("/f.txt"))));
        }
        AtNextPendingEvents([] { RequestProgramEnd(); });
        QCOMPARE(TreeFiles(top()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestFolderScan)
#include "test_folder_scan.moc"
