#include "app/build_config.h"
#include "cli_process.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lettrova::testing;

class TestCli : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // Runs the command in the fixture folder with a settings folder of its own; `stderrFile`
    // redirects standard error (a terminal in the progress test); `asNobody` drops root's rights.
    CliRun run(const QStringList &arguments, const QString &stderrFile = QString(),
               bool asNobody = false) {
        QProcess process;
        SetCliCommand(process, arguments, asNobody);
        process.setWorkingDirectory(m_dir.path());
        process.setProcessEnvironment(CliEnvironment(path(QStringLiteral("home"))));
        if (!stderrFile.isEmpty()) {
            process.setStandardErrorFile(stderrFile);
        }
        process.start();
        return FinishCliRun(process, 60000);
    }

    QStringList outputNames() const {
        return QDir(path(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name);
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("home/.config"))));
        WriteFile(path(QStringLiteral("in/a.txt")), "alpha Beta");
        WriteFile(path(QStringLiteral("in/b.txt")), "gAMMA");
    }

    // Nothing is converted and the status is 2 for a bad command line and for the run's two
    // early ends, whose messages are printed as the window shows them (the batch run's test
    // holds every case of those two checks).
    void nothingRuns_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("error"); // exact when it holds no "lettrova-cli: " prefix
        QTest::newRow("no output folder")
            << QStringList{"in/a.txt"} << QByteArray("lettrova-cli: ");
        QTest::newRow("output option without value")
            << QStringList{"in/a.txt", "-o"} << QByteArray("lettrova-cli: ");
        QTest::newRow("unknown mode")
            << QStringList{"-m", "title", "-o", "out", "in/a.txt"} << QByteArray("lettrova-cli: ");
        QTest::newRow("mode in capitals")
            << QStringList{"-m", "UPPER", "-o", "out", "in/a.txt"} << QByteArray("lettrova-cli: ");
        QTest::newRow("unknown option")
            << QStringList{"--force", "-o", "out", "in/a.txt"} << QByteArray("lettrova-cli: ");
        QTest::newRow("empty extension")
            << QStringList{"-e", "", "-o", "out", "in"} << QByteArray("lettrova-cli: ");
        QTest::newRow("no files") << QStringList{"-o", "out"} << QByteArray("No files added.\n");
        QTest::newRow("empty folder argument")
            << QStringList{"-o", "out", "in/empty"} << QByteArray("No files added.\n");
        const QByteArray noFolder("Folder does not exist. Please select another folder.\n");
        QTest::newRow("missing output folder")
            << QStringList{"-o", "missing", "in/a.txt"} << noFolder;
    }
    void nothingRuns() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, error);
        QVERIFY(QDir().mkpath(path(QStringLiteral("in/empty"))));

        const CliRun result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QByteArray());
        if (error.startsWith("lettrova-cli: ")) {
            QVERIFY2(result.err.startsWith(error), result.err.constData());
        } else {
            QCOMPARE(result.err, error);
        }
        QVERIFY(outputNames().isEmpty());
        QCOMPARE(ReadFile(path(QStringLiteral("in/b.txt"))), QByteArray("gAMMA"));
    }

    void modes_data() {
        QTest::addColumn<QStringList>("modeArguments");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("default is upper") << QStringList{} << QByteArray("ALPHA BETA\r\n");
        QTest::newRow("upper") << QStringList{"-m", "upper"} << QByteArray("ALPHA BETA\r\n");
        QTest::newRow("lower") << QStringList{"--mode", "lower"} << QByteArray("alpha beta\r\n");
        QTest::newRow("proper") << QStringList{"-m", "proper"} << QByteArray("Alpha Beta\r\n");
        QTest::newRow("sentence") << QStringList{"--mode=sentence"} << QByteArray("Alpha beta\r\n");
    }
    void modes() {
        QFETCH(QStringList, modeArguments);
        QFETCH(QByteArray, expected);
        const CliRun result = run(modeArguments + QStringList{"-o", "out", "in/a.txt"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray()); // standard error is no terminal: no progress
        QCOMPARE(ReadFile(path(QStringLiteral("out/a.txt"))), expected);
    }

    // Legacy text is read in the code page that --encoding names, else the locale's (the
    // tests run under C.UTF-8: Windows-1252); --locale sets the casing language.
    void encodingAndLocale_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("default 1252")
            << QStringList{} << QByteArray("\xFF\xE9 i") << QByteArray("\x9F\xC9 I\r\n");
        QTest::newRow("windows-1251") << QStringList{"--encoding", "windows-1251"}
                                      << QByteArray("\xFF\xE9 i") << QByteArray("\xDF\xC9 I\r\n");
        QTest::newRow("koi8-r") << QStringList{"--encoding=koi8-r"} << QByteArray("\xD0\xD2")
                                << QByteArray("\xF0\xF2\r\n");
        QTest::newRow("locale picks the code page")
            << QStringList{"--locale", "ru_RU.UTF-8"} << QByteArray("\xFF\xE9 i")
            << QByteArray("\xDF\xC9 I\r\n");
        QTest::newRow("Turkish casing")
            << QStringList{"--locale", "tr_TR"} << QByteArray("\xFD i") << QByteArray("I \xDD\r\n");
        QTest::newRow("Turkish casing of UTF-8") << QStringList{"--locale", "tr_TR.UTF-8"}
                                                 << QByteArray("i") << QByteArray("\xC4\xB0\r\n");
    }
    void encodingAndLocale() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        WriteFile(path(QStringLiteral("in/legacy.txt")), input);
        const CliRun result = run(arguments + QStringList{"-q", "-o", "out", "in/legacy.txt"});
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(ReadFile(path(QStringLiteral("out/legacy.txt"))), expected);
    }
    void unknownEncoding() {
        const CliRun result = run({"--encoding", "no-such-code-page", "-o", "out", "in/a.txt"});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("'no-such-code-page'"), result.err.constData());
        QCOMPARE(outputNames(), QStringList());
    }

    // A file whose reported length is 0 although it has content (as under /proc) is an empty
    // file, written anew or in place (an output with a second name).
    void zeroLengthFileWithContent() {
        const QString input = QStringLiteral("/proc/version");
        if (!QFileInfo::exists(input) || QFileInfo(input).size() != 0) {
            QSKIP("no file of reported length 0 with content here");
        }
        QCOMPARE(run({"-o", "out", input}).exitCode, 0);
        QCOMPARE(ReadFile(path(QStringLiteral("out/version"))), QByteArray("EMPTY FILE\r\n"));
        WriteFile(path(QStringLiteral("out/version")), "old");
        QCOMPARE(::link(QFile::encodeName(path(QStringLiteral("out/version"))).constData(),
                        QFile::encodeName(path(QStringLiteral("out/link"))).constData()),
                 0);
        QCOMPARE(run({"-o", "out", input}).exitCode, 0);
        QCOMPARE(ReadFile(path(QStringLiteral("out/link"))), QByteArray("EMPTY FILE\r\n"));
    }

    // A file that fails is named on standard error, the others are converted, the status is 1.
    void failingInputs_data() {
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QByteArray>("description"); // empty: any description
        QTest::addColumn<bool>("asNobody");
        QTest::newRow("missing file")
            << "in/missing.txt" << QByteArray("No such file or directory") << false;
        QTest::newRow("FIFO") << "in/fifo" << QByteArray() << false;
        QTest::newRow("empty argument") << "" << QByteArray() << false;
        QTest::newRow("unreadable file")
            << "in/locked.txt" << QByteArray("Permission denied") << true;
    }
    void failingInputs() {
        QFETCH(QString, bad);
        QFETCH(QByteArray, description);
        QFETCH(bool, asNobody);
        QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("in/fifo"))).constData(), 0600), 0);
        WriteFile(path(QStringLiteral("in/locked.txt")), "secret");
        QVERIFY(QFile::setPermissions(path(QStringLiteral("in/locked.txt")), {}));
        if (asNobody) { // the unprivileged child must reach the fixture and write the outputs
            QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ExeOther));
            QVERIFY(QFile::setPermissions(path(QStringLiteral("out")),
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        }

        const CliRun result = run({"-o", "out/", "in/a.txt", bad, "in/b.txt"}, QString(), asNobody);
        QCOMPARE(result.exitCode, 1);
        const QByteArray prefix = "lettrova-cli: " + QFile::encodeName(bad) + ": ";
        QVERIFY2(result.err.startsWith(prefix) && result.err.endsWith('\n') &&
                     result.err.count('\n') == 1 && result.err.size() > prefix.size() + 1,
                 result.err.constData());
        if (!description.isEmpty()) {
            QCOMPARE(result.err, prefix + description + '\n');
        }
        QCOMPARE(ReadFile(path(QStringLiteral("out/a.txt"))), QByteArray("ALPHA BETA\r\n"));
        QCOMPARE(ReadFile(path(QStringLiteral("out/b.txt"))), QByteArray("GAMMA\r\n"));
    }

    // An output folder that cannot be written fails every file, each named, with status 1.
    void unwritableOutputFolder() {
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ExeOther));
        const CliRun result = run({"-o", "out", "in/a.txt", "in/b.txt"}, QString(), true);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QByteArray("lettrova-cli: in/a.txt: Permission denied\n"
                                        "lettrova-cli: in/b.txt: Permission denied\n"));
        QVERIFY(outputNames().isEmpty());
    }

    // The dry run lists each input with its output, in run order, exactly as the run joins
    // them, and writes nothing.
    void dryRun() {
        const CliRun result =
            run({"-n", "-o", "out/", "in/a.txt", "in/missing.txt", "in/b.txt", "in/a.txt"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray("in/a.txt\tout//a.txt\n"
                                        "in/missing.txt\tout//missing.txt\n"
                                        "in/b.txt\tout//b.txt\n"
                                        "in/a.txt\tout//a.txt\n"));
        QCOMPARE(result.err, QByteArray());
        QVERIFY(outputNames().isEmpty());
    }

    // A folder argument adds its own files first, then its sub-folders' level by level, minus
    // names starting with "~" (each named in a warning, which makes the status 1 when --ext
    // would have kept it); --ext keeps one extension in any letter case. A file argument joins
    // as given.
    void folderArguments_data() {
        QTest::addColumn<QStringList>("extArguments");
        QTest::addColumn<QStringList>("topFiles"); // the folder's own files, in any order
        QTest::addColumn<QStringList>("below");    // then these, in this order
        QTest::addColumn<bool>("warned");          // about tree/~lock.txt
        const QStringList deeper = {"tree/s1/b.TXT", "tree/s1/deep/c.txt", "in/a.txt"};
        QTest::newRow("every file")
            << QStringList{} << QStringList{"tree/README", "tree/n.md", "tree/t.txt"} << deeper
            << true;
        QTest::newRow("extension *")
            << QStringList{"-e", "*"} << QStringList{"tree/README", "tree/n.md", "tree/t.txt"}
            << deeper << true;
        QTest::newRow("extension txt")
            << QStringList{"--ext", "txt"} << QStringList{"tree/t.txt"} << deeper << true;
        QTest::newRow("extension md") << QStringList{"-e", "md"} << QStringList{"tree/n.md"}
                                      << QStringList{"in/a.txt"} << false;
    }
    void folderArguments() {
        QFETCH(QStringList, extArguments);
        QFETCH(QStringList, topFiles);
        QFETCH(QStringList, below);
        QFETCH(bool, warned);
        for (const char *name : {"tree/t.txt", "tree/n.md", "tree/README", "tree/~lock.txt",
                                 "tree/s1/b.TXT", "tree/s1/deep/c.txt"}) {
            WriteFile(path(QString::fromLatin1(name)), "x");
        }

        const CliRun result =
            run(extArguments + QStringList{"-n", "-o", "out", "tree", "in/a.txt"});
        QCOMPARE(result.exitCode, warned ? 1 : 0);
        QCOMPARE(result.err, warned ? QByteArray("lettrova-cli: tree/~lock.txt: name starts with "
                                                 "\"~\", skipped\n")
                                    : QByteArray());
        QStringList inputs;
        for (const QByteArray &line : result.out.split('\n')) {
            if (!line.isEmpty()) {
                inputs << QString::fromUtf8(line.split('\t').constFirst());
            }
        }
        QStringList firstOnes = inputs.mid(0, topFiles.size());
        firstOnes.sort();
        QCOMPARE(firstOnes, topFiles);
        QCOMPARE(inputs.mid(topFiles.size()), below);
    }

    void folderArgumentIsConverted() {
        WriteFile(path(QStringLiteral("tree/s1/b.txt")), "deep Down");
        const CliRun result = run({"-m", "lower", "-o", "out", "tree"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(ReadFile(path(QStringLiteral("out/b.txt"))), QByteArray("deep down\r\n"));
    }

    void versionAndHelp_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("expected"); // what standard output holds
        const QByteArray version = QByteArray("lettrova-cli ") + lettrova::build::kVersion + '\n';
        QTest::newRow("-v") << "-v" << version;
        QTest::newRow("--version") << "--version" << version;
        QTest::newRow("-h") << "-h" << QByteArray("-o, --output <DIR>");
        QTest::newRow("--help") << "--help" << QByteArray("-n, --dry-run");
    }
    void versionAndHelp() {
        QFETCH(QString, option);
        QFETCH(QByteArray, expected);
        const CliRun result = run({option});
        QCOMPARE(result.exitCode, 0);
        if (expected.endsWith('\n')) {
            QCOMPARE(result.out, expected);
        } else {
            QVERIFY2(result.out.contains(expected), result.out.constData());
        }
    }

    // Progress goes to standard error only when it is a terminal, on one line per update, with
    // a name shown literally except for control characters, which could steer the terminal.
    void progressOnATerminal_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<QByteArrayList>("shown"); // empty: nothing at all
        QTest::newRow("progress") << QStringList{} << "50%p.txt"
                                  << QByteArrayList{"\r 50% Processing: a.txt\x1b[K",
                                                    "\r100% Processing: 50%p.txt\x1b[K",
                                                    "\r\x1b[KDone.\r\n"};
        QTest::newRow("control characters in a name")
            << QStringList{} << "x\x1b]0;owned\x07.txt"
            << QByteArrayList{"\r100% Processing: x?]0;owned?.txt\x1b[K"};
        QTest::newRow("quiet") << QStringList{"-q"} << "50%p.txt" << QByteArrayList{};
        QTest::newRow("dry run") << QStringList{"-n"} << "50%p.txt" << QByteArrayList{};
    }
    void progressOnATerminal() {
        QFETCH(QStringList, options);
        QFETCH(QString, secondName);
        QFETCH(QByteArrayList, shown);
        WriteFile(path(QStringLiteral("in/") + secondName), "p");
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(terminal >= 0);
        QVERIFY(::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0);
        const QString side = QString::fromLocal8Bit(::ptsname(terminal));

        const CliRun result =
            run(options + QStringList{"-o", "out", "in/a.txt", "in/" + secondName}, side);
        ::fcntl(terminal, F_SETFL, O_NONBLOCK);
        QByteArray screen;
        char buffer[4096];
        for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
            screen.append(buffer, got);
        }
        ::close(terminal);
        QCOMPARE(result.exitCode, 0);
        if (shown.isEmpty()) {
            QCOMPARE(screen, QByteArray());
        }
        for (const QByteArray &part : shown) {
            QVERIFY2(screen.contains(part), screen.toPercentEncoding().constData());
        }
    }

    // The command line keeps no settings: its configuration folder stays empty.
    void leavesNoSettings() {
        QCOMPARE(run({"-o", "out", "in/a.txt"}).exitCode, 0);
        QVERIFY(QDir(path(QStringLiteral("home/.config")))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
