#include "batch/batch_run.h"
#include "batch/case_mode_texts.h"
#include "recording_view.h"
#include "test_files.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace lettrova;
using namespace lettrova::testing;

Q_DECLARE_METATYPE(lettrova::BatchOutcome)
Q_DECLARE_METATYPE(lettrova::CaseMode)

class TestBatchRun : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString in(const QString &name) const { return m_dir.path() + QStringLiteral("/in/") + name; }
    QString out(const QString &name = QString()) const {
        return m_dir.path() + QStringLiteral("/out/") + name;
    }

    // Three inputs a.txt, 50%p.txt, c.txt and an empty output folder; upper case.
    RecordingView threeFileView() {
        WriteFile(in(QStringLiteral("a.txt")), "alpha");
        WriteFile(in(QStringLiteral("50%p.txt")), "Beta");
        WriteFile(in(QStringLiteral("c.txt")), "gamma");
        RecordingView view;
        view.items = {in(QStringLiteral("a.txt")), in(QStringLiteral("50%p.txt")),
                      in(QStringLiteral("c.txt"))};
        view.outputFolder = out();
        view.outputFolder.chop(1);
        view.mode = CaseMode::Upper;
        return view;
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(in(QString())));
        QVERIFY(QDir().mkpath(out()));
    }

    // The checks before the first file, for every caller: the empty list wins over a bad folder,
    // and a run whose outputs replace their inputs ("<none>") has no folder to check. Where there
    // is a folder, the batch run ends with the message alone: neither the pointer nor the bar is
    // touched and nothing is written; a run that may start converts its file.
    void checksBeforeTheRun_data() {
        QTest::addColumn<bool>("listed");
        // "<out>", "<file>", "<gone>" (a dangling link) and "<link>" (a link to "<out>") stand
        // for real paths
        QTest::addColumn<QString>("folder");
        QTest::addColumn<BatchOutcome>("outcome"); // Done: the run may start
        const auto newRow = [](const char *name, bool listed, const char *folder,
                               BatchOutcome outcome) {
            QTest::newRow(name) << listed << QString::fromLatin1(folder) << outcome;
        };
        newRow("empty list, valid folder", false, "<out>", BatchOutcome::NoFiles);
        newRow("empty list, missing folder", false, "/no/such/folder", BatchOutcome::NoFiles);
        newRow("empty list, no folder to check", false, "<none>", BatchOutcome::NoFiles);
        newRow("folder text empty", true, "", BatchOutcome::NoFolder);
        newRow("missing folder", true, "/no/such/folder", BatchOutcome::NoFolder);
        newRow("missing folder, trailing slash", true, "/no/such/folder/", BatchOutcome::NoFolder);
        newRow("folder names a file", true, "<file>", BatchOutcome::NoFolder);
        newRow("folder is a dangling link", true, "<gone>", BatchOutcome::NoFolder);
        newRow("valid folder", true, "<out>", BatchOutcome::Done);
        newRow("link to a folder", true, "<link>", BatchOutcome::Done);
        newRow("no folder to check", true, "<none>", BatchOutcome::Done);
    }
    void checksBeforeTheRun() {
        QFETCH(bool, listed);
        QFETCH(QString, folder);
        QFETCH(BatchOutcome, outcome);
        WriteFile(in(QStringLiteral("a.txt")), "alpha");
        QVERIFY(QFile::link(m_dir.path() + QStringLiteral("/removed"),
                            m_dir.path() + QStringLiteral("/gone")));
        QVERIFY(QFile::link(out(), m_dir.path() + QStringLiteral("/link")));
        const QHash<QString, QString> stand = {
            {QStringLiteral("<out>"), out()},
            {QStringLiteral("<file>"), in(QStringLiteral("a.txt"))},
            {QStringLiteral("<gone>"), m_dir.path() + QStringLiteral("/gone")},
            {QStringLiteral("<link>"), m_dir.path() + QStringLiteral("/link")}};
        const QString folderText = stand.value(folder, folder);
        const QStringList items = listed ? QStringList{in(QStringLiteral("a.txt"))} : QStringList{};

        const std::optional<StartRefusal> refusal = RefusalBeforeTheRun(
            [&] { return items.size(); },
            [&] { return folder == "<none>" ? std::nullopt : std::optional<QString>(folderText); });
        QCOMPARE(refusal ? refusal->outcome : BatchOutcome::Done, outcome);
        const QString message = outcome == BatchOutcome::NoFiles    ? kNoFilesMessage
                                : outcome == BatchOutcome::NoFolder ? kNoFolderMessage
                                                                    : QString();
        QCOMPARE(refusal ? refusal->message : QString(), message);
        if (folder == "<none>") {
            return;
        }

        RecordingView view;
        view.items = items;
        view.outputFolder = folderText;
        view.mode = CaseMode::Upper;
        QCOMPARE(RunBatch(view).outcome, outcome);
        QCOMPARE(ReadFile(in(QStringLiteral("a.txt"))), QByteArray("alpha"));
        if (outcome == BatchOutcome::Done) {
            QCOMPARE(ReadFile(out(QStringLiteral("a.txt"))), QByteArray("ALPHA\r\n"));
        } else {
            QCOMPARE(view.log, QStringList{QStringLiteral("message ") + message});
            QVERIFY(QDir(out()).isEmpty());
        }
    }

    // Each value is set before its file is converted and is a share of the whole, not a count;
    // a name with "%" in it reaches the bar unchanged; a trailing "/" on the folder works.
    void threeFiles_data() {
        QTest::addColumn<QString>("folderEnd");
        QTest::newRow("folder without trailing slash") << "";
        QTest::newRow("folder with trailing slash") << "/";
    }
    void threeFiles() {
        QFETCH(QString, folderEnd);
        RecordingView view = threeFileView();
        view.outputFolder += folderEnd;

        const BatchResult result = RunBatch(view);
        QCOMPARE(result.outcome, BatchOutcome::Done);
        QCOMPARE(result.filesFailed, 0);
        // The pointer shows work during every file and rests after the last.
        const QStringList expected = {
            "pointer 11",   "value 33.33 after 0",  "text Processing: a.txt",
            "pointer 11",   "value 66.67 after 1",  "text Processing: 50%p.txt",
            "pointer 11",   "value 100.00 after 2", "text Processing: c.txt",
            "pointer 0",    "value 0.00 after 3",   "text Progress Bar",
            "message Done."};
        QCOMPARE(view.shown(), expected);
        QCOMPARE(ReadFile(out(QStringLiteral("a.txt"))), QByteArray("ALPHA\r\n"));
        QCOMPARE(ReadFile(out(QStringLiteral("50%p.txt"))), QByteArray("BETA\r\n"));
        QCOMPARE(ReadFile(out(QStringLiteral("c.txt"))), QByteArray("GAMMA\r\n"));
    }

    // Each mode converts as it says; with no mode chosen nothing is written and the run still
    // ends with "Done.".
    void caseMode_data() {
        QTest::addColumn<int>("boxIndex");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("upper") << 0 << QByteArray("HELLO WORLD. AGAIN\r\n");
        QTest::newRow("lower") << 1 << QByteArray("hello world. again\r\n");
        QTest::newRow("proper") << 2 << QByteArray("Hello World. Again\r\n");
        QTest::newRow("sentence") << 3 << QByteArray("Hello world. again\r\n");
        QTest::newRow("none chosen") << -1 << QByteArray("<missing>");
    }
    void caseMode() {
        QFETCH(int, boxIndex);
        QFETCH(QByteArray, expected);
        WriteFile(in(QStringLiteral("t.txt")), "hELLO wORLD. aGAIN");
        RecordingView view;
        view.items = {in(QStringLiteral("t.txt"))};
        view.outputFolder = out();
        view.mode = CaseModeAt(boxIndex);

        QCOMPARE(RunBatch(view).outcome, BatchOutcome::Done);
        QCOMPARE(ReadFile(out(QStringLiteral("t.txt"))), expected);
        QVERIFY(view.log.contains(QStringLiteral("value 100.00 after 0")));
        QCOMPARE(view.log.constLast(), QStringLiteral("message Done."));
        QVERIFY(view.reports().isEmpty());
    }

    // A file that cannot be read or written costs one report naming the mode's step; the files
    // around it are converted and the run still ends with "Done.".
    void failingFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<CaseMode>("mode");
        QTest::addColumn<int>("step");
        QTest::newRow("folder as input, upper") << "folder" << CaseMode::Upper << 126;
        QTest::newRow("FIFO as input, lower") << "fifo" << CaseMode::Lower << 130;
        QTest::newRow("missing input, proper") << "missing" << CaseMode::Proper << 134;
        QTest::newRow("output name taken by a folder, sentence")
            << "output is a folder" << CaseMode::Sentence << 138;
    }
    void failingFile() {
        QFETCH(QString, kind);
        QFETCH(CaseMode, mode);
        QFETCH(int, step);
        WriteFile(in(QStringLiteral("first.txt")), "one");
        WriteFile(in(QStringLiteral("last.txt")), "three");
        const QString bad = in(QStringLiteral("bad.txt"));
        if (kind == "folder") {
            QVERIFY(QDir().mkdir(bad));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
        } else if (kind == "output is a folder") {
            WriteFile(bad, "two");
            QVERIFY(QDir().mkdir(out(QStringLiteral("bad.txt"))));
        }
        RecordingView view;
        view.items = {in(QStringLiteral("first.txt")), bad, in(QStringLiteral("last.txt"))};
        view.outputFolder = out();
        view.mode = mode;

        const BatchResult result = RunBatch(view);
        QCOMPARE(result.outcome, BatchOutcome::Done);
        QCOMPARE(result.filesFailed, 1);
        QCOMPARE(view.reports(),
                 QStringList{QStringLiteral("report start %1 [%2]").arg(step).arg(bad)});
        QCOMPARE(ReadFile(out(QStringLiteral("first.txt"))).size(), 5);
        QCOMPARE(ReadFile(out(QStringLiteral("last.txt"))).size(), 7);
        QCOMPARE(view.log.constLast(), QStringLiteral("message Done."));
        if (kind != "output is a folder") {
            QVERIFY(!QFile::exists(out(QStringLiteral("bad.txt"))));
        }
    }

    // The second file changes between its listing and its conversion, at either pending-events
    // turn: one report at the mode's step, the run goes on, nothing blocks, and nothing is
    // written in its name.
    void fileChangedDuringTheRun_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("call"); // 3: at the file's step 106, 4: at its step 116
        QTest::addColumn<CaseMode>("mode");
        QTest::addColumn<int>("step");
        QTest::newRow("input deleted at 116") << "delete" << 4 << CaseMode::Upper << 126;
        QTest::newRow("input deleted at 106") << "delete" << 3 << CaseMode::Lower << 130;
        QTest::newRow("input replaced by a folder") << "folder" << 4 << CaseMode::Proper << 134;
        QTest::newRow("input replaced by a FIFO") << "fifo" << 4 << CaseMode::Sentence << 138;
        QTest::newRow("output replaced by a FIFO") << "output fifo" << 4 << CaseMode::Upper << 126;
    }
    void fileChangedDuringTheRun() {
        QFETCH(QString, change);
        QFETCH(int, call);
        QFETCH(CaseMode, mode);
        QFETCH(int, step);
        RecordingView view = threeFileView();
        view.mode = mode;
        const QString second = in(QStringLiteral("50%p.txt"));
        const QString output = out(QStringLiteral("50%p.txt"));
        view.onEvents = [&](int eventCall) {
            if (eventCall != call) {
                return true;
            }
            if (change == "output fifo") {
                return ::mkfifo(QFile::encodeName(output).constData(), 0600) == 0;
            }
            const bool removed = QFile::remove(second);
            if (change == "folder") {
                return removed && QDir().mkdir(second);
            }
            if (change == "fifo") {
                return removed && ::mkfifo(QFile::encodeName(second).constData(), 0600) == 0;
            }
            return removed;
        };

        const BatchResult result = RunBatch(view);
        QCOMPARE(result.outcome, BatchOutcome::Done);
        QCOMPARE(result.filesFailed, 1);
        QCOMPARE(view.reports(),
                 QStringList{QStringLiteral("report start %1 [%2]").arg(step).arg(second)});
        QVERIFY(!ReadFile(out(QStringLiteral("a.txt"))).startsWith("<missing>"));
        QVERIFY(!ReadFile(out(QStringLiteral("c.txt"))).startsWith("<missing>"));
        QCOMPARE(QFileInfo(output).exists(), change == "output fifo");
        if (change == "output fifo") {
            QVERIFY(!QFileInfo(output).isFile());
        }
        QCOMPARE(
            QDir(out())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .size(),
            change == "output fifo" ? 3 : 2);
        QCOMPARE(view.log.constLast(), QStringLiteral("message Done."));
    }

    // Two inputs of one name write one output; the later one in list order wins.
    void sameNameLaterWins() {
        QVERIFY(QDir().mkpath(in(QStringLiteral("a"))));
        QVERIFY(QDir().mkpath(in(QStringLiteral("b"))));
        WriteFile(in(QStringLiteral("a/x.txt")), "from a");
        WriteFile(in(QStringLiteral("b/x.txt")), "from b");
        RecordingView view;
        view.items = {in(QStringLiteral("a/x.txt")), in(QStringLiteral("b/x.txt"))};
        view.outputFolder = out();
        view.mode = CaseMode::Lower;

        QCOMPARE(RunBatch(view).outcome, BatchOutcome::Done);
        QCOMPARE(QDir(out()).entryList(QDir::Files), QStringList{QStringLiteral("x.txt")});
        QCOMPARE(ReadFile(out(QStringLiteral("x.txt"))), QByteArray("from b\r\n"));
    }

    // When the program is asked to end, the run stops at its next yield: no further file is
    // converted and neither the bar's reset nor "Done." follows.
    void stopsWhenTheProgramEnds_data() {
        QTest::addColumn<int>("stoppingCall"); // two yields per file: 1 and 2 for a.txt
        QTest::addColumn<QStringList>("converted");
        QTest::newRow("before the first file") << 1 << QStringList{};
        QTest::newRow("after the first file's progress") << 2 << QStringList{};
        QTest::newRow("before the second file") << 3 << QStringList{QStringLiteral("a.txt")};
        QTest::newRow("before the third file")
            << 5 << QStringList{QStringLiteral("50%p.txt"), QStringLiteral("a.txt")};
    }
    void stopsWhenTheProgramEnds() {
        QFETCH(int, stoppingCall);
        QFETCH(QStringList, converted);
        RecordingView view = threeFileView();
        view.onEvents = [stoppingCall](int call) { return call < stoppingCall; };

        QCOMPARE(RunBatch(view).outcome, BatchOutcome::Stopped);
        QCOMPARE(QDir(out()).entryList(QDir::Files, QDir::Name), converted);
        QCOMPARE(view.log.constLast(), QStringLiteral("events"));
        QVERIFY(!view.log.contains(QStringLiteral("message Done.")));
    }

    // The loop bound is read once; the bar's share uses the list's current length.
    void itemsAddedDuringTheRunWait() {
        RecordingView view = threeFileView();
        WriteFile(in(QStringLiteral("d.txt")), "delta");
        view.onEvents = [&view, this](int call) {
            if (call == 1) {
                view.items << in(QStringLiteral("d.txt"));
            }
            return true;
        };

        QCOMPARE(RunBatch(view).outcome, BatchOutcome::Done);
        QVERIFY(!QFile::exists(out(QStringLiteral("d.txt"))));
        QCOMPARE(view.log.filter(QStringLiteral("value ")),
                 (QStringList{"value 25.00 after 0", "value 50.00 after 1", "value 75.00 after 2",
                              "value 0.00 after 3"}));
    }

    // An item whose path cannot be taken (empty text, a list that shrank meanwhile) is reported
    // and skipped: the previous file's output is not written again in its place.
    void unformedItemIsSkipped_data() {
        QTest::addColumn<int>("shrinkTo"); // -1: the list keeps its length
        QTest::addColumn<int>("failed");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("empty item text")
            << -1 << 1 << QStringList{QStringLiteral("report start 120 []")};
        QTest::newRow("list shrank to one item")
            << 1 << 2
            << QStringList{QStringLiteral("report start 112 []"),
                           QStringLiteral("report start 112 []")};
        QTest::newRow("list emptied") << 0 << 2
                                      << QStringList{QStringLiteral("report start 110 []"),
                                                     QStringLiteral("report start 112 []"),
                                                     QStringLiteral("report start 110 []"),
                                                     QStringLiteral("report start 112 []")};
    }
    void unformedItemIsSkipped() {
        QFETCH(int, shrinkTo);
        QFETCH(int, failed);
        QFETCH(QStringList, reports);
        RecordingView view = threeFileView();
        view.items[1] = QString();
        // After a.txt is done, mark its output: a second conversion of a.txt would replace it.
        view.onEvents = [&view, shrinkTo, this](int call) {
            if (call == 3) {
                WriteFile(out(QStringLiteral("a.txt")), "mark");
                if (shrinkTo >= 0) {
                    view.items = view.items.mid(0, shrinkTo);
                }
            }
            return true;
        };

        const BatchResult result = RunBatch(view);
        QCOMPARE(result.outcome, BatchOutcome::Done);
        QCOMPARE(result.filesFailed, failed);
        QCOMPARE(view.reports(), reports);
        QCOMPARE(ReadFile(out(QStringLiteral("a.txt"))), QByteArray("mark"));
        QCOMPARE(QFile::exists(out(QStringLiteral("c.txt"))), shrinkTo < 0);
        QCOMPARE(view.log.constLast(), QStringLiteral("message Done."));
    }
};

QTEST_GUILESS_MAIN(TestBatchRun)
#include "test_batch_run.moc"
