#include "app/failure.h"
#include "engine/case_modes.h"
#include "engine/content_conversion.h"
#include "engine/platform_files.h"
#include "engine_test_tools.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <system_error>
#include <thread>

using namespace lettrova;
using namespace engine_test;

namespace {

// What a conversion in a child process ended with.
enum ChildOutcome { kConverted = 0, kFailedAsExpected = 3, kFailedOtherwise = 4 };

// Runs `prepare` and one conversion in a child process and returns its exit status: converted,
// failed with `expectedFailure`, or failed with another description.
int ConvertInChild(const std::function<void()> &prepare, const QString &input,
                   const QString &output, const QString &expectedFailure) {
    const pid_t child = fork();
    if (child == 0) {
        prepare();
        try {
            ConvertFile(CaseMode::Upper, input, output);
            _exit(kConverted);
        } catch (const Failure &failure) {
            _exit(failure.description() == expectedFailure ? kFailedAsExpected : kFailedOtherwise);
        } catch (...) {
            _exit(5);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The child runs as nobody, so permissions apply even though the tests run as root.
void BecomeNobody() {
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0) {
        _exit(6);
    }
}

QByteArray Name(const QString &path) {
    return QFile::encodeName(path);
}

} // namespace

// Faults while writing, in child processes: a size limit, missing permissions, and a kill in
// the middle of a conversion. The old output must survive whole, with no temporary file left.
class TestEngineFaults : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The names in a folder after a kill. The portable calls have no unnamed files: a kill may
    // leave a named temporary file, which the next run into the folder removes.
    static QStringList namesAfterAKill(const QString &folder) {
        QStringList names = NamesIn(folder);
        if (platform::LinuxCallsInUse()) {
            return names;
        }
        names.removeIf([](const QString &name) {
            return name.startsWith(QLatin1String(".lettrova-")) &&
                   name.endsWith(QLatin1String(".tmp"));
        });
        return names;
    }

private slots:
    // The run that asks for the portable calls must get them.
    void initTestCase() {
        if (qgetenv("LETTROVA_PORTABLE_CALLS") == "1") {
            QVERIFY(!platform::LinuxCallsInUse());
        }
    }

    void init() {
        QVERIFY(chmod(Name(m_dir.path()).constData(), 0755) == 0);
        for (const QString &name : NamesIn(m_dir.path())) {
            QFile::remove(path(name));
            QDir(path(name)).removeRecursively();
        }
    }

    // The file is converted onto itself under RLIMIT_FSIZE with SIGXFSZ ignored, so writes
    // beyond the limit fail with EFBIG.
    void sizeLimitKeepsOldFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("hardLinked"); // rewritten in place
        QTest::newRow("small output") << QByteArray("small text, ").repeated(250) << 1000 << false;
        QTest::newRow("write above 16 KiB")
            << QByteArray("larger text ").repeated(6000) << 20 * 1024 << false;
        QTest::newRow("utf-8 text")
            << QByteArray("gro\xC3\x9F \xCE\xB1\xCE\xB2 ").repeated(5000) << 20 * 1024 << false;
        QTest::newRow("windows-1252 text")
            << QByteArray("caf\xE9 ").repeated(10000) << 20 * 1024 << false;
        // From 8 MiB on, a second thread writes; its failure must reach the caller.
        QTest::newRow("large text")
            << QByteArray("larger text ").repeated(800000) << (1 << 20) << false;
        QTest::newRow("large text, windows-1252 after the limit")
            << QByteArray("ascii ").repeated(1500000) + QByteArray("caf\xE9 ").repeated(200000)
            << (19 << 19) << false;
        QTest::newRow("utf-16 text")
            << QByteArray("\xFF\xFE") + QByteArray("a\0", 2).repeated(20000) << 10 * 1024 << false;
        QTest::newRow("in place, small output")
            << QByteArray("small text, ").repeated(250) << 1000 << true;
        QTest::newRow("in place, limit between the old and the new size")
            << QByteArray("larger text ").repeated(6000) << 72001 << true;
    }
    void sizeLimitKeepsOldFile() {
        QFETCH(QByteArray, content);
        QFETCH(int, limit);
        QFETCH(bool, hardLinked);
        QVERIFY(WriteBytes(path("text.txt"), content));
        if (hardLinked) {
            QCOMPARE(link(Name(path("text.txt")).constData(), Name(path("second.txt")).constData()),
                     0);
        }
        const QStringList namesBefore = NamesIn(m_dir.path());
        const int outcome = ConvertInChild(
            [limit] {
                const rlimit size{rlim_t(limit), rlim_t(limit)};
                signal(SIGXFSZ, SIG_IGN);
                setrlimit(RLIMIT_FSIZE, &size);
            },
            path("text.txt"), path("text.txt"), QStringLiteral("File too large"));
        QCOMPARE(outcome, int(kFailedAsExpected));
        QCOMPARE(ReadFile(path("text.txt")), content);
        QCOMPARE(NamesIn(m_dir.path()), namesBefore);
    }

    void permissions_data() {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("sameInput"); // convert the file onto itself
        QTest::addColumn<bool>("ownFile");   // the file belongs to the user converting
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("changed");
        // A folder we may not write: a writable file is rewritten in place.
        QTest::newRow("writable file in a closed folder")
            << 0666 << 0755 << false << false << int(kConverted) << true;
        QTest::newRow("itself, writable file in a closed folder")
            << 0666 << 0755 << true << false << int(kConverted) << true;
        QTest::newRow("read-only file in a closed folder")
            << 0644 << 0755 << false << false << int(kFailedAsExpected) << false;
        QTest::newRow("unreadable input")
            << 0600 << 0777 << true << false << int(kFailedAsExpected) << false;
        // A file the user may not write is not replaced, though the folder would allow it.
        QTest::newRow("another user's file in a shared folder")
            << 0644 << 0777 << false << false << int(kFailedAsExpected) << false;
        QTest::newRow("another user's file in a shared sticky folder")
            << 0644 << 01777 << false << false << int(kFailedAsExpected) << false;
        QTest::newRow("read-only file of one's own")
            << 0444 << 0777 << false << true << int(kFailedAsExpected) << false;
    }
    void permissions() {
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(bool, sameInput);
        QFETCH(bool, ownFile);
        QFETCH(int, outcome);
        QFETCH(bool, changed);
        const QByteArray old = QByteArray("old text ").repeated(50000);
        QVERIFY(QDir(m_dir.path()).mkdir("closed"));
        const QString target = path("closed/out.txt");
        QVERIFY(WriteBytes(target, old));
        QVERIFY(WriteBytes(path("in.txt"), "new text"));
        QCOMPARE(chmod(Name(target).constData(), mode_t(fileMode)), 0);
        if (ownFile) {
            QCOMPARE(chown(Name(target).constData(), 65534, 65534), 0);
        }
        QCOMPARE(chmod(Name(path("in.txt")).constData(), 0644), 0);
        QCOMPARE(chmod(Name(path("closed")).constData(), mode_t(folderMode)), 0);
        struct stat before;
        QCOMPARE(stat(Name(target).constData(), &before), 0);

        QCOMPARE(ConvertInChild(BecomeNobody, sameInput ? target : path("in.txt"), target,
                                QStringLiteral("Permission denied")),
                 outcome);
        const QByteArray expected = sameInput ? old.toUpper() : QByteArray("NEW TEXT");
        QCOMPARE(ReadFile(target), changed ? expected + "\r\n" : old);
        struct stat after;
        QCOMPARE(stat(Name(target).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(NamesIn(path("closed")), QStringList{"out.txt"});
        // The copy kept during an in-place rewrite (in /var/tmp: the folder is closed) is gone.
        const QString kept = QStringLiteral("/var/tmp/lettrova-65534-%1-%2.old")
                                 .arg(quint64(before.st_dev))
                                 .arg(quint64(before.st_ino));
        QVERIFY(!QFile::exists(kept));
    }

    // An ordinary user's outputs, new or replacing a file, come out whole with no temporary
    // file left: the unnamed temporary file is linked without root's rights.
    void unprivilegedOutputs_data() {
        QTest::addColumn<bool>("replacing");
        QTest::newRow("new output") << false;
        QTest::newRow("replaced output") << true;
    }
    void unprivilegedOutputs() {
        QFETCH(bool, replacing);
        QVERIFY(QDir(m_dir.path()).mkdir("open"));
        QCOMPARE(chmod(Name(path("open")).constData(), 0777), 0);
        QVERIFY(WriteBytes(path("in.txt"), "new text"));
        QCOMPARE(chmod(Name(path("in.txt")).constData(), 0644), 0);
        if (replacing) {
            QVERIFY(WriteBytes(path("open/out.txt"), "old text"));
            QCOMPARE(chmod(Name(path("open/out.txt")).constData(), 0666), 0);
        }
        QCOMPARE(ConvertInChild(BecomeNobody, path("in.txt"), path("open/out.txt"), QString()),
                 int(kConverted));
        QCOMPARE(ReadFile(path("open/out.txt")), QByteArray("NEW TEXT\r\n"));
        QCOMPARE(NamesIn(path("open")), QStringList{"out.txt"});
    }

    // Large files are read and written by threads of their own; where none can be started (a
    // process limit), they convert all the same.
    void largeFileWithoutThreads() {
        const QByteArray text = QByteArray("caf\xC3\xA9 text, ").repeated(700000); // 9 MB
        QVERIFY(QDir(m_dir.path()).mkdir("open"));
        QCOMPARE(chmod(Name(path("open")).constData(), 0777), 0);
        QVERIFY(WriteBytes(path("in.txt"), text));
        QCOMPARE(chmod(Name(path("in.txt")).constData(), 0644), 0);
        const auto noThreads = [] {
            const rlimit one{1, 1};
            setrlimit(RLIMIT_NPROC, &one);
            BecomeNobody();
            try {
                std::thread([] {}).join();
                _exit(7); // the limit did not hold: this test would prove nothing
            } catch (const std::system_error &) {
            }
        };
        QCOMPARE(ConvertInChild(noThreads, path("in.txt"), path("open/out.txt"), QString()),
                 int(kConverted));
        QCOMPARE(ReadFile(path("open/out.txt")), ConvertFileBytes(text, CaseMode::Upper));
        QCOMPARE(NamesIn(path("open")), QStringList{"out.txt"});
    }

    // A member of the file's group who is not its owner: the owner cannot be kept, the group
    // must be, or the team loses access and the member's own group gains it.
    void groupKeptByAMemberOfIt() {
        QVERIFY(QDir(m_dir.path()).mkdir("team"));
        QCOMPARE(chmod(Name(path("team")).constData(), 0777), 0);
        QVERIFY(WriteBytes(path("in.txt"), "new text"));
        QCOMPARE(chmod(Name(path("in.txt")).constData(), 0644), 0);
        const QString target = path("team/out.txt");
        QVERIFY(WriteBytes(target, "old text"));
        QCOMPARE(chown(Name(target).constData(), 0, 100), 0);
        QCOMPARE(chmod(Name(target).constData(), 0664), 0);
        const auto asMember = [] {
            const gid_t team = 100;
            if (setgroups(1, &team) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                setresuid(65534, 65534, 65534) != 0) {
                _exit(6);
            }
        };
        QCOMPARE(ConvertInChild(asMember, path("in.txt"), target, QString()), int(kConverted));
        QCOMPARE(ReadFile(target), QByteArray("NEW TEXT\r\n"));
        struct stat after;
        QCOMPARE(stat(Name(target).constData(), &after), 0);
        QCOMPARE(after.st_gid, gid_t(100));
        QCOMPARE(after.st_mode & 07777, mode_t(0664));
    }

    // A replaced file keeps its access list (here: the owning group denied, one user allowed)
    // and its user.* extended attributes, where the filesystem has them.
    void accessListAndAttributesKept() {
        if (!platform::LinuxCallsInUse()) {
            QSKIP("the portable calls keep no extended attributes");
        }
        const QString target = path("out.txt");
        QVERIFY(WriteBytes(path("in.txt"), "new text"));
        QVERIFY(WriteBytes(target, "old text"));
        QCOMPARE(chmod(Name(target).constData(), 0640), 0);
        if (setxattr(Name(target).constData(), "user.note", "kept", 4, 0) != 0) {
            QSKIP("no user extended attributes on this filesystem");
        }
        // Owner rw, user 65534 r, owning group nothing, mask r, others nothing.
        QByteArray acl;
        const auto add32 = [&acl](quint32 value) {
            acl.append(reinterpret_cast<const char *>(&value), 4);
        };
        const auto entry = [&](quint16 tag, quint16 permissions, quint32 id) {
            acl.append(reinterpret_cast<const char *>(&tag), 2);
            acl.append(reinterpret_cast<const char *>(&permissions), 2);
            add32(id);
        };
        add32(2);
        entry(0x01, 6, 0xFFFFFFFF);
        entry(0x02, 4, 65534);
        entry(0x04, 0, 0xFFFFFFFF);
        entry(0x10, 4, 0xFFFFFFFF);
        entry(0x20, 0, 0xFFFFFFFF);
        if (setxattr(Name(target).constData(), "system.posix_acl_access", acl.constData(),
                     size_t(acl.size()), 0) != 0) {
            QSKIP("no access lists on this filesystem");
        }
        const auto attribute = [&](const char *name) {
            char value[256];
            const ssize_t size = getxattr(Name(target).constData(), name, value, sizeof value);
            return size < 0 ? QByteArray("<none>") : QByteArray(value, int(size));
        };
        const QByteArray aclBefore = attribute("system.posix_acl_access");
        struct stat before;
        QCOMPARE(stat(Name(target).constData(), &before), 0);

        ConvertFile(CaseMode::Upper, path("in.txt"), target);
        QCOMPARE(ReadFile(target), QByteArray("NEW TEXT\r\n"));
        struct stat after;
        QCOMPARE(stat(Name(target).constData(), &after), 0);
        QVERIFY(after.st_ino != before.st_ino); // replaced, not rewritten
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(attribute("system.posix_acl_access"), aclBefore);
        QCOMPARE(attribute("user.note"), QByteArray("kept"));
    }

    // An output path through a link in a shared sticky folder: followed only where the link's
    // owner is the folder's owner or the user converting, as the kernel's own rule for links
    // there (protected_symlinks) would decide. Otherwise another user's link could make this
    // run replace a private file of its choosing.
    void linksInSharedFolders_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("folderOwner");
        QTest::addColumn<int>("linkOwner");
        QTest::addColumn<bool>("followed");
        QTest::newRow("another user's link, shared sticky folder") << 01777 << 0 << 65534 << false;
        QTest::newRow("own link, shared sticky folder") << 01777 << 0 << 0 << true;
        QTest::newRow("the folder owner's link, shared sticky folder")
            << 01777 << 65534 << 65534 << true;
        QTest::newRow("another user's link, shared folder without the sticky bit")
            << 0777 << 0 << 65534 << true;
        QTest::newRow("another user's link, sticky folder only its owner may write")
            << 01755 << 0 << 65534 << true;
    }
    void linksInSharedFolders() {
        QFETCH(int, folderMode);
        QFETCH(int, folderOwner);
        QFETCH(int, linkOwner);
        QFETCH(bool, followed);
        QVERIFY(QDir(m_dir.path()).mkdir("shared"));
        QVERIFY(WriteBytes(path("private.txt"), "secret"));
        QCOMPARE(chmod(Name(path("private.txt")).constData(), 0600), 0);
        QVERIFY(WriteBytes(path("in.txt"), "new text"));
        QCOMPARE(symlink(Name(path("private.txt")).constData(),
                         Name(path("shared/out.txt")).constData()),
                 0);
        QCOMPARE(
            lchown(Name(path("shared/out.txt")).constData(), uid_t(linkOwner), gid_t(linkOwner)),
            0);
        QCOMPARE(chown(Name(path("shared")).constData(), uid_t(folderOwner), gid_t(folderOwner)),
                 0);
        QCOMPARE(chmod(Name(path("shared")).constData(), mode_t(folderMode)), 0);
        QString failure;
        try {
            ConvertFile(CaseMode::Upper, path("in.txt"), path("shared/out.txt"));
        } catch (const Failure &caught) {
            failure = caught.description();
        }
        QCOMPARE(failure, followed ? QString() : QStringLiteral("Permission denied"));
        QCOMPARE(ReadFile(path("private.txt")),
                 followed ? QByteArray("NEW TEXT\r\n") : QByteArray("secret"));
    }

    // Temporary files left by ended runs (a kill, a power cut) are removed by the next run into
    // their folder; those it cannot prove dead stay: a live process's, and older forms. A name
    // of a process that knew no boot id (twelve zeros), and every name where the boot id is
    // unknown (the portable calls), is judged by its process id alone.
    void leftoversOfEndedRunsRemoved() {
        QVERIFY(QDir(m_dir.path()).mkdir("leftovers"));
        QFile bootId(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (!bootId.open(QIODevice::ReadOnly)) {
            QSKIP("no boot id here");
        }
        const QByteArray boot = bootId.readLine().trimmed().replace('-', "").left(12);
        const pid_t ended = fork();
        if (ended == 0) {
            _exit(0);
        }
        waitpid(ended, nullptr, 0);
        const QByteArray noBoot = "000000000000";
        const QByteArray earlierBoot = boot == "000000000001" ? "000000000002" : "000000000001";
        const QByteArray endedPid = QByteArray::number(ended);
        const QByteArray livePid = QByteArray::number(getpid());
        QStringList dead{".lettrova-" + earlierBoot + '-' + endedPid + "-abc.tmp",
                         ".lettrova-" + boot + '-' + endedPid + "-def.tmp",
                         ".lettrova-" + noBoot + '-' + endedPid + "-jkl.tmp"};
        QStringList alive{".lettrova-" + boot + '-' + livePid + "-ghi.tmp",
                          ".lettrova-" + noBoot + '-' + livePid + "-mno.tmp", ".lettrova-k3j2h1",
                          ".lettrova-1a2b3c4d.tmp"};
        const QString earlierBootLive = ".lettrova-" + earlierBoot + '-' + livePid + "-pqr.tmp";
        (platform::LinuxCallsInUse() ? dead : alive).append(earlierBootLive);
        for (const QString &name : dead + alive) {
            QVERIFY(WriteBytes(path("leftovers/") + name, "left over"));
        }
        QVERIFY(WriteBytes(path("in.txt"), "new text"));
        QCOMPARE(ConvertInChild([] {}, path("in.txt"), path("leftovers/a.txt"), QString()),
                 int(kConverted));
        QStringList expected = alive + QStringList{"a.txt"};
        expected.sort();
        QStringList left = NamesIn(path("leftovers"));
        left.sort();
        QCOMPARE(left, expected);
    }

    // A file with two names, rewritten in place and killed at random moments: each name holds
    // the old content or the new one, or the old content is whole in the copy kept beside it,
    // which the next run over the file reports (and leaves the file alone).
    void killedInPlaceRewriteKeepsOldContent() {
        const QByteArray old = QByteArray("Some text to keep, ").repeated(800000); // 15 MB
        // A folder this process never wrote into: every forked run looks for leftovers there.
        QVERIFY(QDir(m_dir.path()).mkdir("rewrite"));
        const QString target = path("rewrite/text.txt");
        const QString kept = path("rewrite/.text.txt.lettrova-old");
        QVERIFY(WriteBytes(target, old));
        QCOMPARE(link(Name(target).constData(), Name(path("rewrite/second.txt")).constData()), 0);
        QRandomGenerator random(11);
        int keptCopies = 0;
        for (int round = 0; round < 6; ++round) {
            const QByteArray before = ReadFile(target);
            const QByteArray converted = ConvertFileBytes(before, CaseMode::Upper);
            const pid_t child = fork();
            if (child == 0) {
                try {
                    ConvertFile(CaseMode::Upper, target, target);
                } catch (...) {
                    _exit(1);
                }
                _exit(0);
            }
            usleep(useconds_t(random.bounded(250000)));
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            const QByteArray now = ReadFile(path("rewrite/second.txt"));
            QCOMPARE(ReadFile(target), now);
            if (QFile::exists(kept)) {
                ++keptCopies;
                QCOMPARE(ReadFile(kept), before);
                const QString reported =
                    QStringLiteral("An interrupted rewrite kept the old content in %1; "
                                   "restore or remove it first")
                        .arg(kept);
                QCOMPARE(ConvertInChild([] {}, target, target, reported), int(kFailedAsExpected));
                QCOMPARE(ReadFile(target), now);
                QVERIFY(WriteBytes(target, before)); // the user restores it
                QVERIFY(QFile::remove(kept));
            } else {
                QVERIFY2(now == before || now == converted,
                         qPrintable(QString::number(now.size())));
            }
            QCOMPARE(namesAfterAKill(path("rewrite")), (QStringList{"second.txt", "text.txt"}));
        }
        QCOMPARE(ConvertInChild([] {}, target, target, QString()), int(kConverted));
        QCOMPARE(NamesIn(path("rewrite")), (QStringList{"second.txt", "text.txt"}));
        qInfo("kills that left the old content in a kept copy: %d of 6", keptCopies);
    }

    // A conversion killed at any moment leaves the output whole: old or new.
    void killedConversionLeavesOldOrNew() {
        QByteArray text;
        QRandomGenerator random(77);
        for (int i = 0; i < 400000; ++i) {
            text.append("Some \xC3\xA9 text, "[random.bounded(14)]);
        }
        text = text.repeated(4); // about 1.6 MB
        const QByteArray old("old output\r\n");
        const QByteArray converted = ConvertFileBytes(text, CaseMode::Upper);
        QVERIFY(WriteBytes(path("in.txt"), text));
        for (int round = 0; round < 8; ++round) {
            QVERIFY(WriteBytes(path("out.txt"), old));
            const pid_t child = fork();
            if (child == 0) {
                try {
                    for (;;) {
                        ConvertFile(CaseMode::Upper, path("in.txt"), path("out.txt"));
                    }
                } catch (...) {
                    _exit(1);
                }
            }
            usleep(useconds_t(random.bounded(40000)));
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            QVERIFY(WIFSIGNALED(status));
            const QByteArray now = ReadFile(path("out.txt"));
            QVERIFY2(now == old || now == converted, qPrintable(QString::number(now.size())));
        }
    }
};

QTEST_GUILESS_MAIN(TestEngineFaults)
#include "test_engine_faults.moc"
