// Faults around whole runs of the command line: a full disk, a kill at a random moment, and an
// output folder the user may not write. No output may ever be lost or half-written.
#include "cli_process.h"
#include "engine/platform_files.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lettrova::testing;

class TestCliFaults : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_mountPoint; // set while a tmpfs is mounted
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    QProcess *newCli(const QStringList &arguments, bool asNobody, QObject *owner) {
        auto *process = new QProcess(owner);
        SetCliCommand(*process, arguments, asNobody);
        process->setWorkingDirectory(m_dir.path());
        process->setProcessEnvironment(CliEnvironment(path(QStringLiteral("home"))));
        return process;
    }

    CliRun run(const QStringList &arguments, bool asNobody = false,
               const QString &preload = QString(), qint64 sizeLimit = 0) {
        QObject owner;
        QProcess *process = newCli(arguments, asNobody, &owner);
        if (!preload.isEmpty()) {
            QProcessEnvironment environment = process->processEnvironment();
            environment.insert(QStringLiteral("LD_PRELOAD"), preload);
            process->setProcessEnvironment(environment);
        }
        if (sizeLimit > 0) {
            process->setChildProcessModifier([sizeLimit] {
                const rlimit limit{rlim_t(sizeLimit), rlim_t(sizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        process->start();
        return FinishCliRun(*process, 60000);
    }

    // A 64 KiB tmpfs at `disk`, unmounted again in cleanup(); false where mounting is refused.
    bool mountSmallDisk(const QString &disk) {
        if (!QDir().mkpath(disk) ||
            ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k") != 0) {
            return false;
        }
        m_mountPoint = disk;
        return true;
    }

private slots:
    // The run that asks for the portable calls must get them.
    void initTestCase() {
        if (qgetenv("LETTROVA_PORTABLE_CALLS") == "1") {
            QVERIFY(!lettrova::platform::LinuxCallsInUse());
        }
    }

    void init() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ExeOther));
        for (const QString &name : NamesIn(m_dir.path())) {
            QDir(path(name)).removeRecursively();
            QFile::remove(path(name));
        }
    }

    void cleanup() {
        if (!m_mountPoint.isEmpty()) {
            QCOMPARE(::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH), 0);
            m_mountPoint.clear();
        }
    }

    // A file converted onto itself on a full 64 KiB filesystem: the old content stays byte for
    // byte, the run fails that file once, and no temporary file is left. The filler takes up
    // to `fillerSize` bytes of what is free, leaving less than the converted file needs.
    void diskFullKeepsOldFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("fillerSize");
        QTest::addColumn<bool>("roomLeft"); // whether the next small file still fits
        QTest::newRow("small output")
            << QByteArray("small text ").repeated(300) << 60 * 1024 << false;
        QTest::newRow("one write above 16 KiB")
            << QByteArray("larger text ").repeated(3000) << 16 * 1024 << true;
    }
    void diskFullKeepsOldFile() {
        QFETCH(QByteArray, content);
        QFETCH(int, fillerSize);
        QFETCH(bool, roomLeft);
        const QString disk = path(QStringLiteral("disk"));
        if (!mountSmallDisk(disk)) {
            QSKIP("mounting a small tmpfs is not permitted here");
        }
        WriteFile(disk + QStringLiteral("/a.txt"), "first");
        WriteFile(disk + QStringLiteral("/text.txt"), content);
        {
            // Fill what is left up to `fillerSize`; a write past the end simply stops short.
            QFile filler(disk + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            filler.write(QByteArray(fillerSize, 'f'));
        }
        const QStringList namesBefore = NamesIn(disk);

        // One job: with two, a.txt may be written while text.txt's failed output still holds
        // its room, and whether a.txt fits would depend on timing.
        const CliRun result = run({"-j", "1", "-o", "disk", "disk/text.txt", "disk/a.txt"});
        QCOMPARE(result.exitCode, 1);
        QByteArray errors("lettrova-cli: disk/text.txt: No space left on device\n");
        if (!roomLeft) {
            errors += "lettrova-cli: disk/a.txt: No space left on device\n";
        }
        QCOMPARE(result.err, errors);
        QCOMPARE(ReadFile(disk + QStringLiteral("/text.txt")), content);
        QCOMPARE(NamesIn(disk), namesBefore);
        // The run goes on with the next file, which fits only where room is left.
        QCOMPARE(ReadFile(disk + QStringLiteral("/a.txt")),
                 roomLeft ? QByteArray("FIRST\r\n") : QByteArray("first"));
    }

    // A file with a second name is rewritten in place, so that both names see the new text.
    // When the converted text needs more room than a full disk has, the old text must still
    // survive whole, and no copy of it may be left. Without fallocate (NFSv3, many FUSE
    // filesystems) the room is checked against the free space instead.
    void diskFullWithAHardLinkedFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("fillerSize");
        QTest::addColumn<bool>("withoutFallocate");
        // Exactly two pages: the line end added by the conversion needs a third.
        const QByteArray twoPages = QByteArray("page text ").repeated(820).left(8192);
        QTest::newRow("no room") << twoPages << 64 * 1024 << false;
        QTest::newRow("no room, no fallocate") << twoPages << 64 * 1024 << true;
        // Three pages, and three pages free: room for the kept copy, not for the line end.
        const QByteArray threePages = QByteArray("page text ").repeated(1230).left(12288);
        QTest::newRow("room for the copy only") << threePages << 40 * 1024 << false;
        QTest::newRow("room for the copy only, no fallocate") << threePages << 40 * 1024 << true;
    }
    void diskFullWithAHardLinkedFile() {
        QFETCH(QByteArray, content);
        QFETCH(int, fillerSize);
        QFETCH(bool, withoutFallocate);
        const QString disk = path(QStringLiteral("disk"));
        if (!mountSmallDisk(disk)) {
            QSKIP("mounting a small tmpfs is not permitted here");
        }
        WriteFile(disk + QStringLiteral("/text.txt"), content);
        QCOMPARE(::link(QFile::encodeName(disk + QStringLiteral("/text.txt")).constData(),
                        QFile::encodeName(disk + QStringLiteral("/second.txt")).constData()),
                 0);
        {
            QFile filler(disk + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            filler.write(QByteArray(fillerSize, 'f'));
        }
        const QStringList namesBefore = NamesIn(disk);

        const CliRun result =
            run({"-o", "disk", "disk/text.txt"}, false,
                withoutFallocate ? QStringLiteral(FALLOCATE_UNSUPPORTED_PATH) : QString());
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QByteArray("lettrova-cli: disk/text.txt: No space left on device\n"));
        QCOMPARE(ReadFile(disk + QStringLiteral("/second.txt")), content);
        QCOMPARE(NamesIn(disk), namesBefore);
    }

    // A rewrite in place that fails after its first old bytes changed (a disk failing midway):
    // the old content is put back from the kept copy, which is then removed.
    void failedRewriteInPlaceRestoresOldContent() {
        QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
        const QByteArray old = QByteArray("old text, ").repeated(10000);
        WriteFile(path(QStringLiteral("out/text.txt")), old);
        QCOMPARE(::link(QFile::encodeName(path(QStringLiteral("out/text.txt"))).constData(),
                        QFile::encodeName(path(QStringLiteral("second.txt"))).constData()),
                 0);
        const QStringList namesBefore = NamesIn(path(QStringLiteral("out")));
        const CliRun result =
            run({"-o", "out", "out/text.txt"}, false, QStringLiteral(PWRITE_FAILS_MIDWAY_PATH));
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QByteArray("lettrova-cli: out/text.txt: Input/output error\n"));
        QCOMPARE(ReadFile(path(QStringLiteral("second.txt"))), old);
        QCOMPARE(NamesIn(path(QStringLiteral("out"))), namesBefore);
    }

    // Under a file-size limit, the file that passes it fails with "File too large" and the run
    // goes on (SIGXFSZ would end it): a replaced output, one rewritten in place, and a small one.
    void sizeLimitFailsOneFile() {
        QVERIFY(QDir().mkpath(path(QStringLiteral("in"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
        const QByteArray big = QByteArray("big text ").repeated(4000);
        WriteFile(path(QStringLiteral("in/big.txt")), big);
        WriteFile(path(QStringLiteral("in/linked.txt")), big);
        WriteFile(path(QStringLiteral("in/small.txt")), "small");
        WriteFile(path(QStringLiteral("out/big.txt")), "old big");
        WriteFile(path(QStringLiteral("out/linked.txt")), "old linked");
        QCOMPARE(::link(QFile::encodeName(path(QStringLiteral("out/linked.txt"))).constData(),
                        QFile::encodeName(path(QStringLiteral("second.txt"))).constData()),
                 0);
        const QStringList namesBefore = NamesIn(path(QStringLiteral("out")));

        const CliRun result = run({"-o", "out", "in/big.txt", "in/linked.txt", "in/small.txt"},
                                  false, QString(), 16 * 1024);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QByteArray("lettrova-cli: in/big.txt: File too large\n"
                                        "lettrova-cli: in/linked.txt: File too large\n"));
        QCOMPARE(ReadFile(path(QStringLiteral("out/big.txt"))), QByteArray("old big"));
        QCOMPARE(ReadFile(path(QStringLiteral("second.txt"))), QByteArray("old linked"));
        QCOMPARE(ReadFile(path(QStringLiteral("out/small.txt"))), QByteArray("SMALL\r\n"));
        QCOMPARE(NamesIn(path(QStringLiteral("out"))), namesBefore + QStringList{"small.txt"});
    }

    // The command line killed at random moments of a run over many files, converting them
    // onto themselves: every file holds its old or its new content. The only temporary file
    // that can show is one killed between being named and renamed into place (see below); it
    // then holds a whole converted file, and it is counted and cleared here.
    void killedRunLeavesOldOrNew() {
        const QString folder = path(QStringLiteral("many"));
        QVERIFY(QDir().mkpath(folder));
        QStringList arguments{"-q", "-o", "many"};
        QList<QByteArray> olds;
        for (int i = 0; i < 300; ++i) {
            const QString name = QStringLiteral("f%1.txt").arg(i);
            // Sizes from a few bytes to about 200 KiB, so kills land in reads and writes.
            const QByteArray old = QByteArray("text of file ") + QByteArray::number(i) +
                                   QByteArray(" mixed Case ").repeated(1 + (i * 577) % 17000);
            WriteFile(folder + QLatin1Char('/') + name, old);
            olds << old;
            arguments << QStringLiteral("many/") + name;
        }
        const QStringList namesBefore = NamesIn(folder);
        int strayTemporaryFiles = 0;
        int previouslyLeft = 0;
        int killedAmidRenames = 0; // rounds that left some files new and others old
        QRandomGenerator random(2026);
        for (int round = 0; round < 12; ++round) {
            QObject owner;
            QProcess *process = newCli(arguments, false, &owner);
            process->start();
            QVERIFY(process->waitForStarted());
            // A run takes about a second; replaced outputs wait in a group and are flushed and
            // renamed together, so kills land while they wait and while they are renamed.
            QTest::qWait(int(random.bounded(5, 1200)));
            // A run that already ended has no id; kill(0) would hit this test's own group.
            if (const qint64 pid = process->processId(); pid > 0) {
                ::kill(pid_t(pid), SIGKILL);
                QVERIFY(process->waitForFinished(60000));
            }
            QList<QByteArray> convertedTexts;
            int changed = 0;
            for (int i = 0; i < olds.size(); ++i) {
                const QString file = folder + QStringLiteral("/f%1.txt").arg(i);
                const QByteArray now = ReadFile(file);
                const QByteArray converted = olds.at(i).toUpper() + "\r\n";
                QVERIFY2(now == olds.at(i) || now == converted,
                         qPrintable(QStringLiteral("%1: %2 bytes").arg(file).arg(now.size())));
                convertedTexts << converted;
                changed += now == converted ? 1 : 0;
                olds[i] = now; // the next round starts from what is there now
            }
            if (changed > 0 && changed < olds.size()) {
                ++killedAmidRenames;
            }
            // Outputs wait in a group unnamed until their rename, so a kill leaves at most
            // the one named at that instant; leftovers of earlier kills are removed by the
            // next run, which can tell that their process has ended. The portable calls have
            // no unnamed files: a kill leaves every temporary file, whole or not, by its name.
            const bool unnamed = lettrova::platform::LinuxCallsInUse();
            int left = 0;
            for (const QString &name : NamesIn(folder)) {
                if (namesBefore.contains(name)) {
                    continue;
                }
                QVERIFY2(name.startsWith(QLatin1String(".lettrova-")), qPrintable(name));
                QVERIFY(!unnamed ||
                        convertedTexts.contains(ReadFile(folder + QLatin1Char('/') + name)));
                ++left;
            }
            QVERIFY2(!unnamed || left <= 1 + previouslyLeft, qPrintable(QString::number(left)));
            strayTemporaryFiles += qMax(0, left - previouslyLeft);
            previouslyLeft = left;
        }
        const CliRun last = run(arguments);
        QCOMPARE(last.exitCode, 0);
        QCOMPARE(NamesIn(folder), namesBefore);
        qInfo("temporary files left by %d kills: %d; kills amid the renames: %d", 12,
              strayTemporaryFiles, killedAmidRenames);
    }

    // An in-place run with backups killed at random moments, and once at the instant the
    // converted file would replace the old one: every file holds its old or its new content,
    // and every backup there is holds the whole content the file had before that run.
    void killedInPlaceRunKeepsBackups() {
        const QString folder = path(QStringLiteral("many"));
        QVERIFY(QDir().mkpath(folder));
        QStringList arguments{"-q", "-i", "-b", ".orig"};
        QList<QByteArray> olds;
        for (int i = 0; i < 200; ++i) {
            const QByteArray old = QByteArray("file ") + QByteArray::number(i) +
                                   QByteArray(" mixed Case ").repeated(1 + (i * 577) % 17000);
            WriteFile(folder + QStringLiteral("/f%1.txt").arg(i), old);
            olds << old;
            arguments << QStringLiteral("many/f%1.txt").arg(i);
        }
        QRandomGenerator random(2027);
        for (int round = 0; round < 7; ++round) {
            QObject owner;
            QProcess *process = newCli(arguments, false, &owner);
            if (round == 6) {
                QProcessEnvironment environment = process->processEnvironment();
                environment.insert(QStringLiteral("LD_PRELOAD"),
                                   QStringLiteral(KILL_BEFORE_RENAME_PATH));
                process->setProcessEnvironment(environment);
            }
            process->start();
            QVERIFY(process->waitForStarted());
            if (round < 6) {
                QTest::qWait(int(random.bounded(5, 200)));
                if (const qint64 pid = process->processId(); pid > 0) {
                    ::kill(pid_t(pid), SIGKILL);
                }
            }
            // A run may end before the kill; waitForFinished() is false for an ended process.
            QVERIFY(process->state() == QProcess::NotRunning || process->waitForFinished(60000));
            for (int i = 0; i < olds.size(); ++i) {
                const QString file = folder + QStringLiteral("/f%1.txt").arg(i);
                const QByteArray now = ReadFile(file);
                const QByteArray converted = olds.at(i).toUpper() + "\r\n";
                QVERIFY2(now == olds.at(i) || now == converted, qPrintable(file));
                const QByteArray backup = ReadFile(file + QStringLiteral(".orig"));
                if (now == converted) {
                    QCOMPARE(backup, olds.at(i)); // written before the file was replaced
                }
                olds[i] = now;
            }
            for (const QString &name : NamesIn(folder)) { // whole temporary files only
                if (name.startsWith(QLatin1String(".lettrova-"))) {
                    QVERIFY(QFile::remove(folder + QLatin1Char('/') + name));
                }
            }
        }
    }

    // Killed at the last instant before a finished output is renamed into place: the output
    // is still the old one (or absent), and whatever temporary file is left holds the whole new
    // content, never part of it. A brand-new output needs no temporary name at all, since it
    // can be linked straight under its own name; a replaced one can only be renamed over the
    // old file, so a kill at that instant leaves its named temporary file behind. So does a
    // new one under the portable calls, which have no unnamed files.
    void killedJustBeforeTheRename_data() {
        QTest::addColumn<bool>("replacing");
        QTest::newRow("new output") << false;
        QTest::newRow("replacing an output") << true;
    }
    void killedJustBeforeTheRename() {
        QFETCH(bool, replacing);
        QVERIFY(QDir().mkpath(path(QStringLiteral("in"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
        WriteFile(path(QStringLiteral("in/a.txt")), "new text");
        if (replacing) {
            WriteFile(path(QStringLiteral("out/a.txt")), "old text");
        }
        const QStringList namesBefore = NamesIn(path(QStringLiteral("out")));
        QObject owner;
        QProcess *process = newCli({"-o", "out", "in/a.txt"}, false, &owner);
        QProcessEnvironment environment = process->processEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KILL_BEFORE_RENAME_PATH));
        process->setProcessEnvironment(environment);
        process->start();
        QVERIFY(process->waitForFinished(60000));
        if (!replacing && lettrova::platform::LinuxCallsInUse()) {
            // Linked straight under its own name: no rename, so nothing to kill at.
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(ReadFile(path(QStringLiteral("out/a.txt"))), QByteArray("NEW TEXT\r\n"));
            QCOMPARE(NamesIn(path(QStringLiteral("out"))), QStringList{QStringLiteral("a.txt")});
            return;
        }
        QCOMPARE(process->exitStatus(), QProcess::CrashExit);
        QVERIFY(replacing || !QFile::exists(path(QStringLiteral("out/a.txt"))));
        if (replacing) {
            QCOMPARE(ReadFile(path(QStringLiteral("out/a.txt"))), QByteArray("old text"));
        }
        const QStringList left = NamesIn(path(QStringLiteral("out")));
        QCOMPARE(left.size(), namesBefore.size() + 1);
        for (const QString &name : left) {
            if (!namesBefore.contains(name)) {
                QVERIFY2(name.startsWith(QLatin1String(".lettrova-")), qPrintable(name));
                QCOMPARE(ReadFile(path(QStringLiteral("out/") + name)), QByteArray("NEW TEXT\r\n"));
            }
        }
        // The next run into that folder removes it: its process has ended.
        QCOMPARE(run({"-o", "out", "in/a.txt"}).exitCode, 0);
        QCOMPARE(ReadFile(path(QStringLiteral("out/a.txt"))), QByteArray("NEW TEXT\r\n"));
        QCOMPARE(NamesIn(path(QStringLiteral("out"))), QStringList{QStringLiteral("a.txt")});
    }

    // Replaced outputs wait in a group for one flush before their renames; a later file of the
    // same run that reads or writes one of them must still see its new content.
    void aRunSeesItsOwnWaitingOutputs() {
        QVERIFY(QDir().mkpath(path(QStringLiteral("in"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
        WriteFile(path(QStringLiteral("in/a.txt")), "new text");
        WriteFile(path(QStringLiteral("out/a.txt")), "old text");
        const CliRun result = run({"-o", "out", "in/a.txt", "out/a.txt"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(ReadFile(path(QStringLiteral("out/a.txt"))), QByteArray("NEW TEXT\r\n\r\n"));
        QCOMPARE(NamesIn(path(QStringLiteral("out"))), QStringList{QStringLiteral("a.txt")});
    }

    // A run as an ordinary user into a folder it may not write: an existing output it may
    // write is rewritten in place, a new one fails with a clear message, and the files around
    // it are still converted.
    void readOnlyOutputFolder() {
        QVERIFY(QDir().mkpath(path(QStringLiteral("in"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
        WriteFile(path(QStringLiteral("in/new.txt")), "new one");
        WriteFile(path(QStringLiteral("in/open.txt")), "open one");
        WriteFile(path(QStringLiteral("out/open.txt")), "old");
        QVERIFY(QFile::setPermissions(path(QStringLiteral("out/open.txt")),
                                      QFile::ReadOther | QFile::WriteOther | QFile::ReadOwner |
                                          QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("out")),
                                      QFile::ReadOther | QFile::ExeOther | QFile::ReadOwner |
                                          QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("in")),
                                      QFile::ReadOther | QFile::ExeOther | QFile::ReadOwner |
                                          QFile::ExeOwner));

        const CliRun result = run({"-o", "out", "in/open.txt", "in/new.txt", "in/open.txt"}, true);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QByteArray("lettrova-cli: in/new.txt: Permission denied\n"));
        QCOMPARE(ReadFile(path(QStringLiteral("out/open.txt"))), QByteArray("OPEN ONE\r\n"));
        QCOMPARE(NamesIn(path(QStringLiteral("out"))), QStringList{"open.txt"});
    }
};

QTEST_GUILESS_MAIN(TestCliFaults)
#include "test_cli_faults.moc"
