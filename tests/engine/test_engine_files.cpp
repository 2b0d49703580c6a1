#include "app/failure.h"
#include "engine/atomic_writer.h"
#include "engine/between_pieces.h"
#include "engine/content_conversion.h"
#include "engine/deferred_release.h"
#include "engine/file_system.h"
#include "engine/input_file.h"
#include "engine/kernels/kernel_table.h"
#include "engine/platform_files.h"
#include "engine/replace_group.h"
#include "engine/write_behind.h"
#include "engine_test_tools.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace lettrova;
using namespace engine_test;

// Converting real files: reading, writing, failures, links and metadata.
class TestEngineFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Runs a conversion that must fail and returns the failure's description.
    static QString FailureOf(CaseMode mode, const QString &input, const QString &output) {
        try {
            ConvertFile(mode, input, output);
        } catch (const Failure &failure) {
            return failure.description();
        }
        return QStringLiteral("<no failure>");
    }

private slots:
    void init() {
        for (const QString &name : NamesIn(m_dir.path())) {
            QFile::remove(path(name));
            QDir(path(name)).removeRecursively();
        }
    }

    void fileExists_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("file") << "f.txt" << true;
        QTest::newRow("folder") << "sub" << true;
        QTest::newRow("missing") << "none.txt" << false;
        QTest::newRow("below a file") << "f.txt/x" << false;
    }
    void fileExists() {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QVERIFY(WriteBytes(path("f.txt"), "x"));
        QVERIFY(QDir(m_dir.path()).mkdir("sub"));
        QCOMPARE(FileExists(path(name)), exists);
        QCOMPARE(FileExists(QString()), false);
    }

    // The whole content as the output is written: UTF-16 becomes UTF-8, an empty file reads as
    // "empty file", bytes that are no UTF-8 stay as Windows-1252.
    void readerGivesOutputEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("empty") << QByteArray() << QByteArray("empty file") << true;
        QTest::newRow("utf-16") << QByteArray("\xFF\xFE\xE9\x00", 4)
                                << QByteArray("\xEF\xBB\xBF\xC3\xA9") << true;
        QTest::newRow("utf-8") << QByteArray("\xC3\xA9") << QByteArray("\xC3\xA9") << true;
        QTest::newRow("windows-1252") << QByteArray("\xE9") << QByteArray("\xE9") << false;
    }
    void readerGivesOutputEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, content);
        QFETCH(bool, utf8);
        QVERIFY(WriteBytes(path("in"), bytes));
        const FileContent read = InputFile(path("in")).readWhole();
        QCOMPARE(read.bytes, content);
        QCOMPARE(read.encoding == TextEncoding::Utf8, utf8);
    }

    // Large files go through the pieces the reader takes; a non-ASCII byte after the first
    // piece still decides the encoding of the whole file.
    void largeFiles_data() {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QByteArray>("convertedTail");
        QTest::newRow("ascii") << QByteArray("end") << QByteArray("END");
        QTest::newRow("utf-8 after the first piece")
            << QByteArray("\xC3\xA9t\xC3\xA9") << QByteArray("\xC3\x89T\xC3\x89");
        QTest::newRow("windows-1252 after the first piece")
            << QByteArray("\xE9t\xE9") << QByteArray("\xC9T\xC9");
        // Converted as UTF-8 for more than a piece, then found not to be: written again.
        const QByteArray utf8Run = QByteArray("\xC3\xA9t").repeated(150000);
        QTest::newRow("utf-8 for a while, then a windows-1252 byte")
            << utf8Run + "\xE9" << utf8Run.toUpper() + "\xC9";
        QTest::newRow("utf-8 cut by the end of the file")
            << utf8Run + "\xC3" << utf8Run.toUpper() + "\xC3";
        // U+0250 grows by a byte in upper case as UTF-8; read as Windows-1252 again, the text is
        // shorter than what was written before: the rest must not stay at the end.
        const QByteArray growingRun = QByteArray("\xC9\x90").repeated(150000);
        QTest::newRow("utf-8 that grew, then a windows-1252 byte")
            << growingRun + "\xE9" << growingRun + "\xC9";
    }
    void largeFiles() {
        QFETCH(QByteArray, tail);
        QFETCH(QByteArray, convertedTail);
        // From a megabyte on, the file is read in place from its pages; from 8 MiB on, a
        // second thread writes the output: with vectors the converter writes straight into its
        // buffers, without them through a buffer of its own.
        const auto restore = qScopeGuard([] { LimitKernelTier(KernelTier::Avx512); });
        for (const KernelTier tier : {KernelTier::Avx512, KernelTier::Scalar}) {
            LimitKernelTier(tier);
            for (const qsizetype headKib : {300, 1536, 9216}) {
                const QByteArray head = QByteArray("abc def\n").repeated(headKib * 1024 / 8);
                QVERIFY(WriteBytes(path("big.txt"), head + tail));
                ConvertFile(CaseMode::Upper, path("big.txt"), path("out.txt"));
                QCOMPARE(ReadFile(path("out.txt")), head.toUpper() + convertedTail + "\r\n");
            }
        }
    }

    // Another program cuts the input while it is converted. A large file is read in place
    // from its pages: a page past the new end raises SIGBUS (here, in the piece being
    // converted), and inside the last page the bytes past the end read as zeros. A smaller one
    // is read in pieces: the file ends early. Either way the file fails, and its old output
    // stays.
    void inputCutWhileConverted_data() {
        QTest::addColumn<int>("tier");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("cutTo"); // below 0: that many bytes fewer
        const qint64 mapped = 3 * 1024 * 1024;
        const qint64 written = 9 * 1024 * 1024; // by a second thread
        const qint64 read = 900 * 1024;
        for (const KernelTier tier : {KernelTier::Avx512, KernelTier::Scalar}) {
            const char *name = tier == KernelTier::Scalar ? "no vectors" : "vectors";
            QTest::addRow("mapped, %s, inside the first piece", name)
                << int(tier) << mapped << qint64(200 * 1024);
            QTest::addRow("mapped, %s, inside the last page", name)
                << int(tier) << mapped << qint64(-100);
        }
        QTest::newRow("mapped, written by a thread, inside the first piece")
            << int(KernelTier::Avx512) << written << qint64(200 * 1024);
        QTest::newRow("read, inside the second piece")
            << int(KernelTier::Avx512) << read << qint64(300 * 1024);
        QTest::newRow("read, inside the last page")
            << int(KernelTier::Avx512) << read << qint64(-100);
    }
    void inputCutWhileConverted() {
        QFETCH(int, tier);
        QFETCH(qint64, size);
        QFETCH(qint64, cutTo);
        const auto restore = qScopeGuard([] { LimitKernelTier(KernelTier::Avx512); });
        LimitKernelTier(KernelTier(tier));
        const QByteArray text = QByteArray("caf\xC3\xA9 text\n").repeated(size / 11);
        QVERIFY(WriteBytes(path("in.txt"), text));
        QVERIFY(WriteBytes(path("out.txt"), "old output"));
        const qint64 cutSize = cutTo < 0 ? text.size() + cutTo : cutTo;
        bool cut = false;
        const BetweenPiecesScope cutInput([&](qint64) {
            if (!cut) {
                cut = truncate(QFile::encodeName(path("in.txt")).constData(), cutSize) == 0;
            }
        });
        QCOMPARE(FailureOf(CaseMode::Upper, path("in.txt"), path("out.txt")),
                 QStringLiteral("The file was cut shorter while it was read"));
        QVERIFY(cut);
        QCOMPARE(ReadFile(path("out.txt")), QByteArray("old output"));
        QCOMPARE(NamesIn(m_dir.path()), QStringList({"in.txt", "out.txt"}));
    }

    void sameFileAsInputAndOutput_data() {
        QTest::addColumn<bool>("hardLinked"); // then the file is rewritten in place
        QTest::newRow("replaced") << false;
        QTest::newRow("in place") << true;
    }
    void sameFileAsInputAndOutput() {
        QFETCH(bool, hardLinked);
        const QByteArray text = QByteArray("Mixed Case \xC3\xA9 line\n").repeated(40000);
        QVERIFY(WriteBytes(path("self.txt"), text));
        if (hardLinked) {
            QCOMPARE(link(QFile::encodeName(path("self.txt")), QFile::encodeName(path("other"))),
                     0);
        }
        ConvertFile(CaseMode::Lower, path("self.txt"), path("self.txt"));
        const QByteArray expected = QString::fromUtf8(text).toLower().toUtf8() + "\r\n";
        QCOMPARE(ReadFile(path("self.txt")), expected);
        if (hardLinked) {
            QCOMPARE(ReadFile(path("other")), expected);
        }
        // Converting the output again adds another line end.
        ConvertFile(CaseMode::Lower, path("self.txt"), path("self.txt"));
        QCOMPARE(ReadFile(path("self.txt")), expected + "\r\n");
    }

    // A file whose reported length is 0 although it has content (as under /proc) is an empty
    // file on every way of writing: a new output, one rewritten in place, one keeping the format.
    void zeroLengthFileWithContent_data() {
        QTest::addColumn<bool>("hardLinked");
        QTest::addColumn<bool>("keepFormat");
        QTest::newRow("new output") << false << false;
        QTest::newRow("in place") << true << false;
        QTest::newRow("new output, format kept") << false << true;
    }
    void zeroLengthFileWithContent() {
        QFETCH(bool, hardLinked);
        QFETCH(bool, keepFormat);
        const QString input = QStringLiteral("/proc/self/status");
        QFileInfo info(input);
        if (!info.exists() || info.size() != 0) {
            QSKIP("no file of reported length 0 with content here");
        }
        if (hardLinked) {
            QVERIFY(WriteBytes(path("out.txt"), "old"));
            QCOMPARE(link(QFile::encodeName(path("out.txt")), QFile::encodeName(path("other"))), 0);
        }
        ConvertFile(CaseMode::Upper, input, path("out.txt"), {.keepFormat = keepFormat});
        QCOMPARE(ReadFile(path("out.txt")), keepFormat ? "EMPTY FILE" : "EMPTY FILE\r\n");
    }

    void longerOldOutputIsCut() {
        QVERIFY(WriteBytes(path("in.txt"), "ab"));
        QVERIFY(WriteBytes(path("out.txt"), QByteArray(5000, 'z')));
        ConvertFile(CaseMode::Upper, path("in.txt"), path("out.txt"));
        QCOMPARE(ReadFile(path("out.txt")), QByteArray("AB\r\n"));
    }

    void failures_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("description");
        QTest::newRow("missing input") << "none.txt"
                                       << "old.txt"
                                       << "No such file or directory";
        QTest::newRow("folder as input") << "sub"
                                         << "old.txt"
                                         << "Is a directory";
        QTest::newRow("FIFO as input") << "fifo"
                                       << "old.txt"
                                       << "Not a regular file";
        QTest::newRow("output folder gone") << "in.txt"
                                            << "gone/out.txt"
                                            << "No such file or directory";
        QTest::newRow("output is a folder") << "in.txt"
                                            << "sub"
                                            << "Is a directory";
        QTest::newRow("output below a file") << "in.txt"
                                             << "in.txt/out.txt"
                                             << "Not a directory";
        // Opening a FIFO to write would wait for a reader forever.
        QTest::newRow("output is a FIFO") << "in.txt"
                                          << "fifo"
                                          << "Not a regular file";
    }
    void failures() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QString, description);
        QVERIFY(WriteBytes(path("in.txt"), "text"));
        QVERIFY(WriteBytes(path("old.txt"), "old output"));
        QVERIFY(QDir(m_dir.path()).mkdir("sub"));
        QCOMPARE(mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        const QStringList namesBefore = NamesIn(m_dir.path());

        alarm(60); // a FIFO must be refused, not waited on: a hang ends the test loudly
        QCOMPARE(FailureOf(CaseMode::Upper, path(input), path(output)), description);
        alarm(0);
        QCOMPARE(ReadFile(path("old.txt")), QByteArray("old output"));
        QCOMPARE(NamesIn(m_dir.path()), namesBefore);
    }

    void permissionBitsAndOwnerKept_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("0640") << 0640;
        QTest::newRow("0755") << 0755;
        QTest::newRow("0600") << 0600;
    }
    void permissionBitsAndOwnerKept() {
        QFETCH(int, mode);
        const QByteArray out = QFile::encodeName(path("out.txt"));
        QVERIFY(WriteBytes(path("in.txt"), "abc"));
        QVERIFY(WriteBytes(path("out.txt"), "old"));
        QCOMPARE(chmod(out.constData(), mode_t(mode)), 0);
        const bool mayChown = geteuid() == 0;
        if (mayChown) {
            QCOMPARE(chown(out.constData(), 65534, 65534), 0);
        }
        ConvertFile(CaseMode::Upper, path("in.txt"), path("out.txt"));
        struct stat status;
        QCOMPARE(stat(out.constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), mode);
        if (mayChown) {
            QCOMPARE(int(status.st_uid), 65534);
            QCOMPARE(int(status.st_gid), 65534);
        }
        QCOMPARE(ReadFile(path("out.txt")), QByteArray("ABC\r\n"));
    }

    void newOutputGetsUsualPermissions() {
        const mode_t mask = umask(022);
        QVERIFY(WriteBytes(path("in.txt"), "abc"));
        ConvertFile(CaseMode::Upper, path("in.txt"), path("new.txt"));
        umask(mask);
        struct stat status;
        QCOMPARE(stat(QFile::encodeName(path("new.txt")).constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), 0644);
    }

    // A link as output path is written through to its final target and stays a link.
    void symbolicLinkWrittenThrough_data() {
        QTest::addColumn<QString>("firstLink");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("relative chain") << "sub/target.txt" << true;
        QTest::newRow("absolute") << "" << true; // filled in with the absolute path
        QTest::newRow("dangling") << "sub/target.txt" << false;
    }
    void symbolicLinkWrittenThrough() {
        QFETCH(QString, firstLink);
        QFETCH(bool, targetExists);
        QVERIFY(QDir(m_dir.path()).mkdir("sub"));
        if (firstLink.isEmpty()) {
            firstLink = path("sub/target.txt");
        }
        if (targetExists) {
            QVERIFY(WriteBytes(path("sub/target.txt"), "old"));
        }
        // out.txt -> hop -> target
        QVERIFY(QFile::link(firstLink, path("hop")));
        QCOMPARE(symlink("hop", QFile::encodeName(path("out.txt")).constData()), 0);
        QVERIFY(WriteBytes(path("in.txt"), "abc"));
        ConvertFile(CaseMode::Upper, path("in.txt"), path("out.txt"));
        QCOMPARE(ReadFile(path("sub/target.txt")), QByteArray("ABC\r\n"));
        QVERIFY(QFileInfo(path("out.txt")).isSymLink());
        QVERIFY(QFileInfo(path("hop")).isSymLink());
        QCOMPARE(NamesIn(path("sub")), QStringList{"target.txt"});
    }

    void hardLinkedTargetSeenThroughBothNames() {
        QVERIFY(WriteBytes(path("in.txt"), "abc"));
        QVERIFY(WriteBytes(path("out.txt"), "old content"));
        QCOMPARE(link(QFile::encodeName(path("out.txt")), QFile::encodeName(path("second.txt"))),
                 0);
        ConvertFile(CaseMode::Upper, path("in.txt"), path("out.txt"));
        QCOMPARE(ReadFile(path("out.txt")), QByteArray("ABC\r\n"));
        QCOMPARE(ReadFile(path("second.txt")), QByteArray("ABC\r\n"));
    }

    // Replaced outputs go in place in groups, and the old files are let go on threads of their
    // own: each output holds its new content, a reader of an old file still reads the old one,
    // and no descriptor outlives the run.
    void replacedInGroupsLetsOldFilesGo() {
        QVERIFY(QDir().mkpath(path("out")));
        QVERIFY(WriteBytes(path("in.txt"), "new"));
        constexpr int kFiles = 600;
        for (int i = 0; i < kFiles; ++i) {
            QVERIFY(WriteBytes(path("out/%1.txt").arg(i), "old"));
        }
        const int reader = open(QFile::encodeName(path("out/0.txt")).constData(), O_RDONLY);
        QVERIFY(reader >= 0);
        const auto closeReader = qScopeGuard([reader] { close(reader); });
        const qsizetype descriptorsBefore = NamesIn("/proc/self/fd").size();
        QStringList failures;
        {
            ReplaceGroup group([&](const QString &output, const QString &description) {
                failures << output + ": " + description;
            });
            for (int i = 0; i < kFiles; ++i) {
                ConvertFile(CaseMode::Upper, path("in.txt"), path("out/%1.txt").arg(i));
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QCOMPARE(NamesIn("/proc/self/fd").size(), descriptorsBefore);
        QCOMPARE(NamesIn(path("out")).size(), kFiles); // no temporary file left
        for (int i = 0; i < kFiles; ++i) {
            QCOMPARE(ReadFile(path("out/%1.txt").arg(i)), QByteArray("NEW\r\n"));
        }
        char old[8] = {};
        QCOMPARE(pread(reader, old, sizeof old, 0), ssize_t(3));
        QCOMPARE(QByteArray(old), QByteArray("old"));
    }

    // Old files go to the release threads only where freeing them waits for the disk: a
    // filesystem mounted with synchronous discard, named by its device in the mount table.
    void synchronousDiscardFromMountTable_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("waits");
        QTest::newRow("discard among the superblock's options")
            << QByteArray("28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard,resuid=0") << true;
        QTest::newRow("discard among the mount's options")
            << QByteArray("40 28 254:0 / /data rw,discard shared:1 - ext4 /dev/vda rw") << true;
        QTest::newRow("trimmed later")
            << QByteArray("47 28 254:0 / /mnt rw - ext4 /dev/vda rw") << false;
        QTest::newRow("nodiscard")
            << QByteArray("47 28 254:0 / /mnt rw - ext4 /dev/vda rw,nodiscard") << false;
        QTest::newRow("asynchronous discard")
            << QByteArray("47 28 254:0 / /mnt rw - btrfs /dev/vda rw,discard=async") << false;
        QTest::newRow("discard=sync")
            << QByteArray("47 28 254:0 / /mnt rw - btrfs /dev/vda rw,discard=sync") << true;
        QTest::newRow("another device")
            << QByteArray("47 28 254:1 / /mnt rw - ext4 /dev/vdb rw,discard") << false;
        QTest::newRow("a line without its separator")
            << QByteArray("47 28 254:0 / /a\040b rw,discard") << false;
    }
    void synchronousDiscardFromMountTable() {
        QFETCH(QByteArray, line);
        QFETCH(bool, waits);
        const QByteArray table = "22 28 0:21 / /proc rw,relatime - proc proc rw\n" + line + '\n';
        QCOMPARE(platform::MountedWithSynchronousDiscard(table, makedev(254, 0)), waits);
    }

    // The release waits while it holds its most descriptors, and closes every one it was given.
    void releaseBoundedAndDrained() {
        const qsizetype descriptorsBefore = NamesIn("/proc/self/fd").size();
        {
            DeferredRelease release(/*mostHeld=*/2, /*mostThreads=*/3);
            for (int i = 0; i < 200; ++i) {
                const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
                QVERIFY(fd >= 0);
                release.add(fd);
                QVERIFY(NamesIn("/proc/self/fd").size() <= descriptorsBefore + 2);
            }
            release.drain();
            QCOMPARE(NamesIn("/proc/self/fd").size(), descriptorsBefore);
        }
    }

    // The writing thread spins for the next buffer while one comes soon and sleeps when none
    // comes for long, and the caller spins or sleeps for a free buffer (tiny pieces in a row
    // fill every buffer): every byte arrives in order either way, and the thread stops.
    void writeBehindKeepsOrderSpinningOrSleeping() {
        QByteArray expected;
        {
            AtomicWriter writer(path("behind.txt"));
            {
                WriteBehind behind(writer);
                for (int piece = 0; piece < 3060; ++piece) {
                    qsizetype available = 0;
                    const qsizetype size =
                        piece < 60 ? 1 + (piece * 7919) % WriteBehind::kBufferSize : 1 + piece % 3;
                    char *room = behind.room(size, available);
                    QVERIFY(available >= size);
                    for (qsizetype i = 0; i < size; ++i) {
                        room[i] = char('a' + (piece + i) % 26);
                    }
                    expected.append(room, size);
                    behind.filled(size);
                    behind.flush();
                    // Gaps shorter and longer than the thread spins, and none.
                    if (piece < 60 && piece % 3 != 0) {
                        std::this_thread::sleep_for(std::chrono::microseconds(piece % 3 * 450));
                    }
                }
                behind.drain();
            } // stops the thread, spinning or not

            writer.commit();
        }
        QCOMPARE(ReadFile(path("behind.txt")), expected);
    }
};

QTEST_GUILESS_MAIN(TestEngineFiles)
#include "test_engine_files.moc"
