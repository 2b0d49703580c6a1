// The command line's options beyond the window's run: in place with backups, the kept tree,
// the kept format, the filter, the diff preview, NUL-separated lists, path globs, binary files,
// parallel workers and kept times; and what it prints about names and skipped items.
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

namespace {

QByteArray Utf16Le(const QString &text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar unit : text) {
        bytes.append(static_cast<char>(unit.unicode() & 0xFF));
        bytes.append(static_cast<char>(unit.unicode() >> 8));
    }
    return bytes;
}

struct timespec ModificationTime(const QString &path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim;
}

void SetModificationTime(const QString &path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

class TestCliOptions : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QByteArray read(const char *relative) const {
        return ReadFile(path(QString::fromUtf8(relative)));
    }
    void write(const char *relative, const QByteArray &content) {
        WriteFile(path(QString::fromUtf8(relative)), content);
    }

    // Runs the command in the fixture folder under a fixed locale; `input` goes to standard
    // input. With `shell`, the arguments form a /bin/sh command line instead, for names that
    // are not UTF-8 ("$CLI" names the program).
    CliRun run(const QStringList &arguments, const QByteArray &input = QByteArray(),
               bool asNobody = false, bool shell = false) {
        QProcess process;
        if (shell) {
            QStringList command{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                arguments.join(QLatin1Char(' '))};
            if (asNobody) {
                command =
                    QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"} +
                    command;
            }
            process.setProgram(command.takeFirst());
            process.setArguments(command);
        } else {
            SetCliCommand(process, arguments, asNobody);
        }
        process.setWorkingDirectory(m_dir.path());
        QProcessEnvironment environment = CliEnvironment(path(QStringLiteral("home")));
        environment.insert(QStringLiteral("CLI"), QStringLiteral(LETTROVA_CLI_PATH));
        process.setProcessEnvironment(environment);
        process.start();
        process.write(input);
        process.closeWriteChannel();
        return FinishCliRun(process, 120000);
    }

    // Every file below a folder with its content, for comparing whole trees.
    QMap<QString, QByteArray> treeOf(const QString &folder) const {
        QMap<QString, QByteArray> tree;
        QDir root(folder);
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::AllDirs);
        for (const QFileInfo &entry : entries) {
            if (entry.isDir()) {
                const auto below = treeOf(entry.filePath());
                for (auto it = below.cbegin(); it != below.cend(); ++it) {
                    tree.insert(entry.fileName() + QLatin1Char('/') + it.key(), it.value());
                }
            } else {
                tree.insert(entry.fileName(), ReadFile(entry.filePath()));
            }
        }
        return tree;
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("home/.config"))));
        write("in/a.txt", "alpha Beta");
        write("in/b.txt", "gAMMA");
    }

    // Bad combinations are usage errors: status 2, a "lettrova-cli: " line, nothing changed.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("-i with -o") << QStringList{"-i", "-o", "out", "in/a.txt"};
        QTest::newRow("neither -i nor -o") << QStringList{"in/a.txt"};
        QTest::newRow("-b without -i") << QStringList{"-b", ".orig", "-o", "out", "in/a.txt"};
        QTest::newRow("-b with an empty suffix") << QStringList{"-i", "-b", "", "in/a.txt"};
        QTest::newRow("-b with a folder in the suffix")
            << QStringList{"-i", "-b", "/x", "in/a.txt"};
        QTest::newRow("-j 0") << QStringList{"-j", "0", "-i", "in/a.txt"};
        QTest::newRow("-j not a number") << QStringList{"--jobs=many", "-i", "in/a.txt"};
        QTest::newRow("- beside another path") << QStringList{"-i", "-", "in/a.txt"};
        QTest::newRow("- with -o") << QStringList{"-o", "out", "-"};
        QTest::newRow("- with -i") << QStringList{"-i", "-"};
        QTest::newRow("--files-from missing")
            << QStringList{"-i", "--files-from", "in/missing.list"};
        QTest::newRow("--files-from a folder") << QStringList{"-i", "--files-from", "in"};
    }
    void usageErrors() {
        QFETCH(QStringList, arguments);
        const CliRun result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.startsWith("lettrova-cli: "), result.err.constData());
        QCOMPARE(read("in/a.txt"), QByteArray("alpha Beta"));
        QVERIFY(NamesIn(path(QStringLiteral("out"))).isEmpty());
    }

    // -i converts files and folder arguments where they are; -b keeps the old content beside
    // each with its mode and modification time, replacing an older backup.
    void inPlace_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("converted"); // the other fixture files stay
        QTest::addColumn<QString>("suffix");        // of the backups expected, or ""
        QTest::newRow("file") << QStringList{"-i", "in/a.txt"} << QStringList{"in/a.txt"} << "";
        QTest::newRow("folder, tree kept") << QStringList{"--in-place", "-t", "tree"}
                                           << QStringList{"tree/t.txt", "tree/s/u.txt"} << "";
        QTest::newRow("backup") << QStringList{"-i", "-b", ".orig", "-e", "txt", "in/a.txt", "tree"}
                                << QStringList{"in/a.txt", "tree/t.txt", "tree/s/u.txt"} << ".orig";
        QTest::newRow("backup, long form") << QStringList{"--in-place", "--backup=~", "in/b.txt"}
                                           << QStringList{"in/b.txt"} << "~";
    }
    void inPlace() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, converted);
        QFETCH(QString, suffix);
        write("tree/t.txt", "top");
        write("tree/s/u.txt", "under");
        const QStringList all{"in/a.txt", "in/b.txt", "tree/t.txt", "tree/s/u.txt"};
        QMap<QString, QByteArray> before;
        for (const QString &file : all) {
            before.insert(file, ReadFile(path(file)));
            QVERIFY(QFile::setPermissions(path(file),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
            SetModificationTime(path(file), 1000000000);
            if (!suffix.isEmpty()) {
                WriteFile(path(file + suffix), "an older backup");
            }
        }

        const CliRun result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray());
        for (const QString &file : all) {
            if (!converted.contains(file)) {
                QCOMPARE(ReadFile(path(file)), before.value(file));
                continue;
            }
            QCOMPARE(ReadFile(path(file)), before.value(file).toUpper() + "\r\n");
            QCOMPARE(QFileInfo(path(file)).permissions() & 0x0777, QFile::Permissions(0x0640));
            if (!suffix.isEmpty()) {
                const QString backup = path(file + suffix);
                QCOMPARE(ReadFile(backup), before.value(file));
                QCOMPARE(QFileInfo(backup).permissions() & 0x0777, QFile::Permissions(0x0640));
                QCOMPARE(ModificationTime(backup).tv_sec, time_t(1000000000));
            }
        }
    }

    // A file with a second name, named without a folder: it is rewritten in place, so both
    // names see the new text, and the copy of its old content kept meanwhile is gone.
    void hardLinkedFileInTheWorkingFolder() {
        write("a.txt", "alpha");
        QCOMPARE(::link(QFile::encodeName(path(QStringLiteral("a.txt"))).constData(),
                        QFile::encodeName(path(QStringLiteral("second.txt"))).constData()),
                 0);
        const QStringList namesBefore = NamesIn(m_dir.path());
        const CliRun result = run({"-i", "a.txt"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(read("second.txt"), QByteArray("ALPHA\r\n"));
        QCOMPARE(NamesIn(m_dir.path()), namesBefore);
    }

    // A backup that cannot be written leaves the file as it was and fails that file only.
    void unwritableBackup_data() {
        QTest::addColumn<bool>("asNobody");
        QTest::newRow("a folder holds the backup's name") << false;
        QTest::newRow("the folder may not be written") << true;
    }
    void unwritableBackup() {
        QFETCH(bool, asNobody);
        if (asNobody) {
            QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ExeOther));
            QVERIFY(QFile::setPermissions(path(QStringLiteral("in")),
                                          QFile::ReadOther | QFile::ExeOther | QFile::ReadOwner |
                                              QFile::WriteOwner | QFile::ExeOwner));
            for (const char *file : {"in/a.txt", "in/b.txt"}) {
                QVERIFY(QFile::setPermissions(path(QString::fromLatin1(file)),
                                              QFile::ReadOther | QFile::WriteOther |
                                                  QFile::ReadOwner | QFile::WriteOwner));
            }
        } else {
            QVERIFY(QDir().mkpath(path(QStringLiteral("in/a.txt.orig"))));
        }
        const CliRun result = run({"-i", "-b", ".orig", "in/a.txt"}, {}, asNobody);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, asNobody ? QByteArray("lettrova-cli: in/a.txt: Permission denied\n")
                                      : QByteArray("lettrova-cli: in/a.txt: Is a directory\n"));
        QCOMPARE(read("in/a.txt"), QByteArray("alpha Beta"));
    }

    // -t puts a file found under a folder argument at its path below DIR, making folders; a
    // file argument still goes to DIR/NAME.
    void keepTree() {
        write("tree/x.txt", "top");
        write("tree/s/x.txt", "under");
        write("tree/s/d/y.txt", "deep");
        const CliRun result = run({"-t", "-o", "out", "tree", "in/a.txt"});
        QCOMPARE(result.exitCode, 0);
        const QMap<QString, QByteArray> expected{{"x.txt", "TOP\r\n"},
                                                 {"s/x.txt", "UNDER\r\n"},
                                                 {"s/d/y.txt", "DEEP\r\n"},
                                                 {"a.txt", "ALPHA BETA\r\n"}};
        QCOMPARE(treeOf(path(QStringLiteral("out"))), expected);
    }

    // -k keeps the input's format and appends nothing, so a second run over its own output
    // gives the same bytes.
    void keepFormat_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("UTF-8 with CR LF")
            << QByteArray("caf\xc3\xa9\r\nx") << QByteArray("CAF\xc3\x89\r\nX");
        QTest::newRow("UTF-16 LE")
            << Utf16Le(QStringLiteral("ab\u00e9\n")) << Utf16Le(QStringLiteral("AB\u00c9\n"));
        QTest::newRow("Windows-1252") << QByteArray("caf\xe9 \xff") << QByteArray("CAF\xc9 \x9f");
        QTest::newRow("ASCII, final line break") << QByteArray("abc\n") << QByteArray("ABC\n");
    }
    void keepFormat() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        write("in/k.txt", input);
        QCOMPARE(run({"-k", "-o", "out", "in/k.txt"}).exitCode, 0);
        QCOMPARE(read("out/k.txt"), expected);
        QCOMPARE(run({"--keep-format", "-i", "out/k.txt"}).exitCode, 0);
        QCOMPARE(read("out/k.txt"), expected);
    }

    // "-" alone filters standard input to standard output by the rules of a file.
    void filter_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("text") << QStringList{"-m", "proper"} << QByteArray("one tWO\nthree")
                              << QByteArray("One Two\nThree\r\n");
        QTest::newRow("text, kept format")
            << QStringList{"-k"} << QByteArray("one\r\n") << QByteArray("ONE\r\n");
        QTest::newRow("empty input")
            << QStringList{} << QByteArray() << QByteArray("EMPTY FILE\r\n");
        QTest::newRow("empty input, kept format")
            << QStringList{"-k"} << QByteArray() << QByteArray("EMPTY FILE");
        QTest::newRow("UTF-16 input") << QStringList{} << Utf16Le(QStringLiteral("ab\u00e9"))
                                      << QByteArray("\xef\xbb\xbf"
                                                    "AB\xc3\x89\r\n");
        QTest::newRow("UTF-16 input, kept format")
            << QStringList{"-k"} << Utf16Le(QStringLiteral("ab\u00e9"))
            << Utf16Le(QStringLiteral("AB\u00c9"));
        // Valid UTF-8 for 3 MiB, then a byte that makes the whole stream legacy text.
        const QByteArray big = QByteArray("ab\xc3\xa9 ").repeated(600000);
        QTest::newRow("large, not UTF-8 at the very end")
            << QStringList{"-k"} << big + "\xe9"
            << QByteArray("AB\xc3\xa9 ").repeated(600000) + "\xc9";
    }
    void filter() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const CliRun result = run(options + QStringList{"-"}, input);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.out.size(), expected.size());
        QVERIFY(result.out == expected);
        // The same bytes as a file gives.
        write("in/f.txt", input);
        QCOMPARE(run(options + QStringList{"-o", "out", "in/f.txt"}).exitCode, 0);
        QVERIFY(read("out/f.txt") == expected);
    }

    // --diff prints what each file would become as a unified diff with 3 lines of context,
    // and writes nothing.
    void diff_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("two hunks")
            << QStringList{"-k"} << QByteArray("x\n1\n2\n3\n4\n5\n6\n7\n8\ny\n")
            << QByteArray("--- in/d.txt\n+++ out/d.txt\n"
                          "@@ -1,4 +1,4 @@\n-x\n+X\n 1\n 2\n 3\n"
                          "@@ -7,4 +7,4 @@\n 6\n 7\n 8\n-y\n+Y\n");
        QTest::newRow("one hunk when the changes are close")
            << QStringList{"-k"} << QByteArray("x\n1\n2\n3\n4\n5\n6\ny\n")
            << QByteArray("--- in/d.txt\n+++ out/d.txt\n"
                          "@@ -1,8 +1,8 @@\n-x\n+X\n 1\n 2\n 3\n 4\n 5\n 6\n-y\n+Y\n");
        QTest::newRow("no final line break")
            << QStringList{"-k"} << QByteArray("ab")
            << QByteArray("--- in/d.txt\n+++ out/d.txt\n@@ -1 +1 @@\n-ab\n"
                          "\\ No newline at end of file\n+AB\n\\ No newline at end of file\n");
        QTest::newRow("the appended CR LF")
            << QStringList{} << QByteArray("1\n")
            << QByteArray("--- in/d.txt\n+++ out/d.txt\n@@ -1 +1,2 @@\n 1\n+\r\n");
        QTest::newRow("nothing to change")
            << QStringList{"-k"} << QByteArray("1\n") << QByteArray();
    }
    void diff() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        write("in/d.txt", input);
        const CliRun result = run(options + QStringList{"-n", "--diff", "-o", "out", "in/d.txt"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, expected);
        QVERIFY(NamesIn(path(QStringLiteral("out"))).isEmpty());
        QCOMPARE(read("in/d.txt"), input);
    }

    // -0 ends each record of the dry-run list with NUL, and --files-from reads NUL-separated
    // names with it, so names may hold line breaks; without it, one name per line.
    void nulSeparatedLists() {
        write("in/new\nline.txt", "broken name");
        write("list", QByteArray("in/new\nline.txt\0in/a.txt\0", 25));
        CliRun result = run({"-n", "-0", "--files-from", "list", "-o", "out"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray("in/new\nline.txt\tout/new\nline.txt\0"
                                        "in/a.txt\tout/a.txt\0",
                                        52));
        result = run({"--null", "--files-from=-", "-i"}, QByteArray("in/new\nline.txt\0", 16));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(read("in/new\nline.txt"), QByteArray("BROKEN NAME\r\n"));
        result = run({"--files-from", "-", "-o", "out", "in/b.txt"}, "in/a.txt\n\nin/a.txt\n");
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(read("out/a.txt"), QByteArray("ALPHA BETA\r\n"));
        QCOMPARE(read("out/b.txt"), QByteArray("GAMMA\r\n"));
    }

    // --include and --exclude select the files under folder arguments by their path below the
    // folder; "*" stays within a folder, "**" crosses them, and --exclude wins. File arguments
    // are not filtered.
    void globs_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("no globs") << QStringList{}
                                  << QStringList{"a.md", "b.txt", "drafts/f.md", "s/c.md",
                                                 "s/d/e.md"};
        QTest::newRow("* stays in the folder")
            << QStringList{"--include", "*.md"} << QStringList{"a.md"};
        QTest::newRow("** crosses folders")
            << QStringList{"--include", "**/*.md"}
            << QStringList{"a.md", "drafts/f.md", "s/c.md", "s/d/e.md"};
        QTest::newRow("exclude wins")
            << QStringList{"--include", "**/*.md", "--exclude", "drafts/**", "--exclude", "s/c.md"}
            << QStringList{"a.md", "s/d/e.md"};
        QTest::newRow("exclude alone") << QStringList{"--exclude", "**.md"} << QStringList{"b.txt"};
        QTest::newRow("? is one character")
            << QStringList{"--include", "s/?.md"} << QStringList{"s/c.md"};
    }
    void globs() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, listed);
        for (const char *name :
             {"tree/a.md", "tree/b.txt", "tree/s/c.md", "tree/s/d/e.md", "tree/drafts/f.md"}) {
            write(name, "x");
        }
        const CliRun result = run(options + QStringList{"-n", "-o", "out", "tree", "in/a.txt"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray());
        QStringList inputs;
        for (const QByteArray &line : result.out.split('\n')) {
            if (line.startsWith("tree/")) {
                inputs << QString::fromUtf8(line.split('\t').constFirst().mid(5));
            }
        }
        inputs.sort();
        QCOMPARE(inputs, listed);
        QVERIFY(result.out.endsWith("in/a.txt\tout/a.txt\n"));
    }

    // A file with a NUL byte in its first 8,000 bytes that is not UTF-16 is skipped with a
    // warning that leaves the status alone; --binary converts it.
    void binaryFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("binary");
        QTest::newRow("NUL at the start") << QByteArray("\0ab", 3) << true;
        QTest::newRow("NUL at byte 8000") << QByteArray(7999, 'a') + QByteArray(1, '\0') << true;
        QTest::newRow("NUL after byte 8000")
            << QByteArray(8000, 'a') + QByteArray(1, '\0') << false;
        QTest::newRow("UTF-16") << Utf16Le(QStringLiteral("ab")) << false;
    }
    void binaryFiles() {
        QFETCH(QByteArray, content);
        QFETCH(bool, binary);
        write("in/x.bin", content);
        CliRun result = run({"-o", "out", "in/x.bin", "in/a.txt"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, binary ? QByteArray("lettrova-cli: in/x.bin: binary file, skipped\n")
                                    : QByteArray());
        QCOMPARE(QFileInfo::exists(path(QStringLiteral("out/x.bin"))), !binary);
        QCOMPARE(read("out/a.txt"), QByteArray("ALPHA BETA\r\n"));
        result = run({"--binary", "-o", "out", "in/x.bin"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray());
        QVERIFY(QFileInfo::exists(path(QStringLiteral("out/x.bin"))));
    }

    // Several workers give what one gives: of the outputs that share a name the last in list
    // order stays, an input that is an earlier output is read after that output is written,
    // and a file read before it is overwritten is read first. Failures come in list order.
    void workersMatchOneWorker() {
        QMap<QString, QByteArray> results[2];
        QByteArray errors[2];
        const QStringList counts{"1", "4"};
        for (int pass = 0; pass < 2; ++pass) {
            QDir(path(QStringLiteral("tree"))).removeRecursively();
            QDir(path(QStringLiteral("out"))).removeRecursively();
            QStringList arguments{"-j", counts[pass], "-q", "-m", "proper", "-t", "-o", "out"};
            // Read before the tree's own output replaces it.
            write("out/d0/n0.txt", "read before the run overwrites it");
            arguments << "out/d0/n0.txt"
                      << "tree";
            for (int i = 0; i < 120; ++i) {
                // Forty folders, each with the same three names, sizes up to 300 KiB.
                const QByteArray text = QByteArray("file ") + QByteArray::number(i) +
                                        QByteArray(" text").repeated((i * 7919) % 60000);
                write(QStringLiteral("tree/d%1/n%2.txt").arg(i / 3).arg(i % 3).toUtf8().constData(),
                      text);
                if (i % 3 == 1) {
                    arguments << QStringLiteral("tree/d%1/n1.txt").arg(i / 3); // all to out/n1.txt
                }
            }
            // Earlier outputs as inputs: twice onto itself, and one from the kept tree.
            arguments << "out/n1.txt"
                      << "out/n1.txt"
                      << "in/missing"
                      << "out/d5/n2.txt";
            const CliRun result = run(arguments);
            QCOMPARE(result.exitCode, 1);
            results[pass] = treeOf(path(QStringLiteral("out")));
            errors[pass] = result.err;
        }
        QCOMPARE(results[1].keys(), results[0].keys());
        for (const QString &name : results[0].keys()) {
            QVERIFY2(results[1].value(name) == results[0].value(name), qPrintable(name));
        }
        QCOMPARE(errors[1], errors[0]);
        QCOMPARE(errors[0], QByteArray("lettrova-cli: in/missing: No such file or directory\n"));
        QCOMPARE(results[0].value("n0.txt"), QByteArray("Read Before The Run Overwrites It\r\n"));
        const QByteArray chained = results[0].value("n1.txt");
        QVERIFY(chained.startsWith("File 118 Text") && chained.endsWith("\r\n\r\n\r\n"));
        QCOMPARE(results[0].value("n2.txt"), results[0].value("d5/n2.txt") + "\r\n");
    }

    // --preserve-times gives the output the input's modification time.
    void preserveTimes() {
        SetModificationTime(path(QStringLiteral("in/a.txt")), 1000000000);
        QCOMPARE(run({"--preserve-times", "-o", "out", "in/a.txt"}).exitCode, 0);
        QCOMPARE(ModificationTime(path(QStringLiteral("out/a.txt"))).tv_sec, time_t(1000000000));
        QCOMPARE(run({"--preserve-times", "-i", "in/a.txt"}).exitCode, 0);
        QCOMPARE(ModificationTime(path(QStringLiteral("in/a.txt"))).tv_sec, time_t(1000000000));
        QCOMPARE(run({"-o", "out", "in/b.txt"}).exitCode, 0);
        QVERIFY(ModificationTime(path(QStringLiteral("out/b.txt"))).tv_sec > 1000000000);
    }

    // Arguments that are not UTF-8 name the file of exactly those bytes, even beside a file
    // whose name is their U+FFFD reading; outputs get the same bytes.
    void namesThatAreNotUtf8() {
        write("in/caf\xef\xbf\xbd.txt", "the other file");
        const QByteArray rawName = QFile::encodeName(path(QStringLiteral("in"))) + "/caf\xe9.txt";
        {
            const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "caf\xe9 latin", 10), ssize_t(10));
            ::close(fd);
        }
        CliRun result = run({"\"$CLI\" -o out \"$(printf 'in/caf\\351.txt')\""}, {}, false, true);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray());
        const QByteArray outName = QFile::encodeName(path(QStringLiteral("out"))) + "/caf\xe9.txt";
        // Qt lists no name that is not UTF-8: nothing else, no stand-in name, is left.
        QVERIFY(NamesIn(path(QStringLiteral("out"))).isEmpty());
        {
            const int fd = ::open(outName.constData(), O_RDONLY);
            QVERIFY(fd >= 0);
            char buffer[64];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            ::close(fd);
            QCOMPARE(QByteArray(buffer, int(got)), QByteArray("CAF\xc9 LATIN\r\n"));
        }
        result = run({"\"$CLI\" -i -b .orig \"$(printf 'in/caf\\351.txt')\""}, {}, false, true);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(read("in/caf\xef\xbf\xbd.txt"), QByteArray("the other file"));
        QCOMPARE(::access((rawName + ".orig").constData(), F_OK), 0);
        result = run({"\"$CLI\" -o out \"$(printf 'in/missing\\351.txt')\""}, {}, false, true);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err,
                 QByteArray("lettrova-cli: in/missing\xe9.txt: No such file or directory\n"));
    }

    // A failure line shows control characters in a name as "?", as the progress line does.
    void failureLinesAreSafe() {
        const CliRun result = run({"-o", "out", "in/x\x1b]0;owned\x07.txt"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err,
                 QByteArray("lettrova-cli: in/x?]0;owned?.txt: No such file or directory\n"));
    }

    // Every item of a folder argument that the scan leaves out is named in a warning, and the
    // status is 1; the files the scan keeps are converted.
    void skippedItemsAreNamed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("warning");
        QTest::newRow("unreadable sub-folder")
            << "locked" << QByteArray("lettrova-cli: tree/locked: Permission denied\n");
        QTest::newRow("name starting with ~")
            << "tilde"
            << QByteArray("lettrova-cli: tree/~x.txt: name starts with \"~\", skipped\n");
        QTest::newRow("hidden file")
            << "hidden" << QByteArray("lettrova-cli: tree/.x.txt: hidden file, skipped\n");
        QTest::newRow("FIFO") << "fifo"
                              << QByteArray(
                                     "lettrova-cli: tree/p.txt: not a regular file, skipped\n");
        QTest::newRow("name that is not UTF-8")
            << "raw" << QByteArray("lettrova-cli: tree/r\xe9.txt: name is not UTF-8, skipped\n");
    }
    void skippedItemsAreNamed() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, warning);
        write("tree/kept.txt", "kept");
        bool asNobody = false;
        if (kind == QLatin1String("locked")) {
            write("tree/locked/inside.txt", "x");
            QVERIFY(QFile::setPermissions(path(QStringLiteral("tree/locked")), {}));
            // The unprivileged run must reach the fixture and write the output.
            QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ExeOther));
            QVERIFY(QFile::setPermissions(path(QStringLiteral("tree")),
                                          QFile::ReadOther | QFile::ExeOther | QFile::ReadOwner |
                                              QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(QFile::setPermissions(path(QStringLiteral("tree/kept.txt")),
                                          QFile::ReadOther | QFile::ReadOwner | QFile::WriteOwner));
            QVERIFY(QFile::setPermissions(path(QStringLiteral("out")),
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
            asNobody = true;
        } else if (kind == QLatin1String("tilde")) {
            write("tree/~x.txt", "x");
        } else if (kind == QLatin1String("hidden")) {
            write("tree/.x.txt", "x");
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(
                ::mkfifo(QFile::encodeName(path(QStringLiteral("tree/p.txt"))).constData(), 0600),
                0);
        } else {
            const int fd =
                ::open((QFile::encodeName(path(QStringLiteral("tree"))) + "/r\xe9.txt").constData(),
                       O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        const CliRun result = run({"-o", "out", "tree"}, {}, asNobody);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, warning);
        QCOMPARE(read("out/kept.txt"), QByteArray("KEPT\r\n"));
        QFile::setPermissions(path(QStringLiteral("tree/locked")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // --help-all, advertised by --help, prints the help too.
    void helpAll() {
        const CliRun result = run({"--help-all"});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains("--files-from <FILE>"), result.out.constData());
        QVERIFY(result.out.contains("Examples:"));
        QCOMPARE(read("in/a.txt"), QByteArray("alpha Beta"));
    }
};

QTEST_GUILESS_MAIN(TestCliOptions)
#include "test_cli_options.moc"
