#include "app/failure.h"
#include "engine/case_modes.h"
#include "engine/content_conversion.h"
#include "engine_test_tools.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

private slots:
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
        QTest::newRow("small output") << QByteArray("small text, ").repeated(250) << 1000;
        QTest::newRow("write above 16 KiB")
            << QByteArray("larger text ").repeated(6000) << 20 * 1024;
        QTest::newRow("utf-8 text")
            << QByteArray("gro\xC3\x9F \xCE\xB1\xCE\xB2 ").repeated(5000) << 20 * 1024;
        QTest::newRow("windows-1252 text") << QByteArray("caf\xE9 ").repeated(10000) << 20 * 1024;
        // Above a megabyte, a second thread writes; its failure must reach the caller.
        QTest::newRow("large text") << QByteArray("larger text ").repeated(200000) << (1 << 20);
        QTest::newRow("large text, windows-1252 after the limit")
            << QByteArray("ascii ").repeated(250000) + QByteArray("caf\xE9 ").repeated(200000)
            << (2 << 20);
        QTest::newRow("utf-16 text")
            << QByteArray("\xFF\xFE") + QByteArray("a\0", 2).repeated(20000) << 10 * 1024;
    }
    void sizeLimitKeepsOldFile() {
        QFETCH(QByteArray, content);
        QFETCH(int, limit);
        QVERIFY(WriteBytes(path("text.txt"), content));
        const QStringList namesBefore = NamesIn(m_dir.path());
        const int outcome = ConvertInChild(
            [limit] {
                const rlimit size{rlim_t(limit), rlim_t(limit)};
                signal(SIGXFSZ, SIG_IGN);
                setrlimit(RLIMIT_FSIZE, &size);
            },
            path("text.txt"), path("text.txt"), QStringLiteral("File too large"));
        QCOMPARE(outcome, int(kFailedAsExpected));
        QCOMPARE(ReadBytes(path("text.txt")), content);
        QCOMPARE(NamesIn(m_dir.path()), namesBefore);
    }

    void permissions_data() {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("sameInput"); // convert the file onto itself
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("changed");
        // A folder we may not write: a writable file is rewritten in place.
        QTest::newRow("writable file in a closed folder")
            << 0666 << 0755 << false << int(kConverted) << true;
        QTest::newRow("itself, writable file in a closed folder")
            << 0666 << 0755 << true << int(kConverted) << true;
        QTest::newRow("read-only file in a closed folder")
            << 0644 << 0755 << false << int(kFailedAsExpected) << false;
        QTest::newRow("unreadable input")
            << 0600 << 0777 << true << int(kFailedAsExpected) << false;
    }
    void permissions() {
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(bool, sameInput);
        QFETCH(int, outcome);
        QFETCH(bool, changed);
        const QByteArray old = QByteArray("old text ").repeated(50000);
        QVERIFY(QDir(m_dir.path()).mkdir("closed"));
        const QString target = path("closed/out.txt");
        QVERIFY(WriteBytes(target, old));
        QVERIFY(WriteBytes(path("in.txt"), "new text"));
        QCOMPARE(chmod(Name(target).constData(), mode_t(fileMode)), 0);
        QCOMPARE(chmod(Name(path("in.txt")).constData(), 0644), 0);
        QCOMPARE(chmod(Name(path("closed")).constData(), mode_t(folderMode)), 0);
        struct stat before;
        QCOMPARE(stat(Name(target).constData(), &before), 0);

        QCOMPARE(ConvertInChild(BecomeNobody, sameInput ? target : path("in.txt"), target,
                                QStringLiteral("Permission denied")),
                 outcome);
        const QByteArray expected = sameInput ? old.toUpper() : QByteArray("NEW TEXT");
        QCOMPARE(ReadBytes(target), changed ? expected + "\r\n" : old);
        struct stat after;
        QCOMPARE(stat(Name(target).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(NamesIn(path("closed")), QStringList{"out.txt"});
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
        QCOMPARE(ReadBytes(path("open/out.txt")), QByteArray("NEW TEXT\r\n"));
        QCOMPARE(NamesIn(path("open")), QStringList{"out.txt"});
    }

    // Large files are read and written by threads of their own; where none can be started (a
    // process limit), they convert all the same.
    void largeFileWithoutThreads() {
        const QByteArray text = QByteArray("caf\xC3\xA9 text, ").repeated(200000);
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
        QCOMPARE(ReadBytes(path("open/out.txt")), ConvertFileBytes(text, CaseMode::Upper));
        QCOMPARE(NamesIn(path("open")), QStringList{"out.txt"});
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
            const QByteArray now = ReadBytes(path("out.txt"));
            QVERIFY2(now == old || now == converted, qPrintable(QString::number(now.size())));
        }
    }
};

QTEST_GUILESS_MAIN(TestEngineFaults)
#include "test_engine_faults.moc"
