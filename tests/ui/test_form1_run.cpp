// The Start button: the run over real files, its progress, messages and failures.
#include "form1_fixture.h"

#include "app/pointer.h"
#include "batch/case_mode_texts.h"
#include "test_files.h"
#include "ui/literal_progress_bar.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace lettrova;
using namespace lettrova::testing;
using Kind = ScriptedDialogs::Kind;

namespace {

// Records what the bar shows each time the run lets events run.
struct BarSpy {
    struct Seen {
        double percent;
        QString text;
        int pointer;
    };
    QList<Seen> seen;
    QTimer timer;
    BarSpy(Form1 &window) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this, &window] {
            const Seen now{window.progressBar().percent(), window.progressBar().text(),
                           window.pointer()};
            if (seen.isEmpty() || seen.back().text != now.text) {
                seen.append(now);
            }
        });
        timer.start();
    }
};

} // namespace

class TestForm1Run : public QObject {
    Q_OBJECT
    Form1Fixture f;

    Form1 &startWithOutput(const QString &outputText) {
        SaveSetting(key::kOutputFolder, outputText);
        return f.start();
    }

private slots:
    void init() { f.reset(); }

    void convertsEveryFileWithProgress() {
        QVERIFY(QDir(f.work->path()).mkpath("in"));
        QVERIFY(QDir(f.work->path()).mkpath("out"));
        WriteFile(f.path("in/a.txt"), "alpha one");
        WriteFile(f.path("in/b.txt"), "Beta Two");
        WriteFile(f.path("in/c.txt"), "gamma");
        Form1 &window = startWithOutput(f.path("out") + "/");
        for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
            window.fileList().AppendPath(f.path("in/") + name);
        }
        BarSpy spy(window);
        f.dialogs->onCall = [&](const ScriptedDialogs::Call &) {
            // At "Done." the run has already put the bar and the pointer back.
            QCOMPARE(window.progressBar().text(), QStringLiteral("Progress Bar"));
            QCOMPARE(window.progressBar().value(), 0);
            QCOMPARE(window.pointer(), int(kDefaultPointer));
        };
        f.child<QPushButton>("PushButton2")->click();

        QCOMPARE(f.dialogs->texts(Kind::Message), QStringList{"Done."});
        QCOMPARE(f.dialogs->calls.size(), 1);
        QCOMPARE(ReadFile(f.path("out/a.txt")), QByteArray("ALPHA ONE\r\n"));
        QCOMPARE(ReadFile(f.path("out/b.txt")), QByteArray("BETA TWO\r\n"));
        QCOMPARE(ReadFile(f.path("out/c.txt")), QByteArray("GAMMA\r\n"));

        QStringList texts;
        for (const BarSpy::Seen &seen : spy.seen) {
            texts << seen.text;
            if (seen.text.startsWith("Processing: ")) {
                QCOMPARE(seen.pointer, int(kHourglassPointer));
            }
        }
        QVERIFY2(texts.contains("Processing: a.txt") && texts.contains("Processing: b.txt") &&
                     texts.contains("Processing: c.txt"),
                 qPrintable(texts.join(" | ")));
        for (const BarSpy::Seen &seen : spy.seen) {
            if (seen.text == "Processing: a.txt") {
                QVERIFY(qAbs(seen.percent - 100.0 / 3) < 1e-9);
            } else if (seen.text == "Processing: c.txt") {
                QCOMPARE(seen.percent, 100.0);
            }
        }
    }

    // The run's checks before the first file, each rule tested in the batch run's own table;
    // here each message once, as the window shows it, leaving the bar and pointer at rest.
    void refusesToStart_data() {
        QTest::addColumn<bool>("withFiles");
        QTest::addColumn<QString>("output"); // "@work" stands for an existing folder
        QTest::addColumn<QString>("message");
        QTest::newRow("no files") << false << "@work"
                                  << "No files added.";
        QTest::newRow("missing folder") << true << "/no/such/folder/"
                                        << "Folder does not exist. Please select another folder.";
    }
    void refusesToStart() {
        QFETCH(bool, withFiles);
        QFETCH(QString, output);
        QFETCH(QString, message);
        WriteFile(f.path("a.txt"), "x");
        output.replace("@work", f.work->path());
        Form1 &window = startWithOutput(output);
        if (withFiles) {
            window.fileList().AppendPath(f.path("a.txt"));
        }
        f.child<QPushButton>("PushButton2")->click();
        QCOMPARE(f.dialogs->texts(Kind::Message), QStringList{message});
        QCOMPARE(f.dialogs->calls.size(), 1);
        QCOMPARE(ReadFile(f.path("a.txt")), QByteArray("x"));
        QCOMPARE(window.progressBar().text(), QStringLiteral("Progress Bar"));
        QCOMPARE(window.pointer(), int(kDefaultPointer));
    }

    // A folder listed as a file cannot be read: one report naming the conversion step, and the
    // run goes on. The bar shows the name literally, "%p" and all.
    void unreadableInputIsReportedAndRunGoesOn() {
        QVERIFY(QDir(f.work->path()).mkpath("out"));
        QVERIFY(QDir(f.work->path()).mkpath("50%p.txt"));
        WriteFile(f.path("b.txt"), "bee");
        Form1 &window = startWithOutput(f.path("out"));
        window.fileList().AppendPath(f.path("50%p.txt"));
        window.fileList().AppendPath(f.path("b.txt"));
        QString barAtReport;
        f.dialogs->onCall = [&](const ScriptedDialogs::Call &call) {
            if (call.kind == Kind::ErrorReport) {
                barAtReport = window.progressBar().text();
            }
        };
        f.child<QPushButton>("PushButton2")->click();

        const QStringList reports = f.dialogs->texts(Kind::ErrorReport);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(
            reports[0].contains("\r\nin Quorbel2021/08/31.Form1.PushButton2_Click at line 126\r\r"),
            qPrintable(reports[0]));
        QCOMPARE(barAtReport, QStringLiteral("Processing: 50%p.txt"));
        QCOMPARE(f.dialogs->texts(Kind::Message), QStringList{"Done."});
        QCOMPARE(ReadFile(f.path("out/b.txt")), QByteArray("BEE\r\n"));
        QVERIFY(!QFile::exists(f.path("out/50%p.txt")));
    }

    // A single large file lets events run between its pieces too. Closing the window there
    // lets that file end whole and stops the run before the next file.
    void largeFileLetsEventsRun_data() {
        QTest::addColumn<bool>("closeMidFile");
        QTest::newRow("events run") << false;
        QTest::newRow("closed mid-file") << true;
    }
    void largeFileLetsEventsRun() {
        QFETCH(bool, closeMidFile);
        QVERIFY(QDir(f.work->path()).mkpath("out"));
        const QByteArray text = QByteArray("some text ").repeated(2'400'000); // 24 MB
        WriteFile(f.path("big.txt"), text);
        WriteFile(f.path("next.txt"), "next");
        Form1 &window = startWithOutput(f.path("out"));
        window.fileList().AppendPath(f.path("big.txt"));
        window.fileList().AppendPath(f.path("next.txt"));
        window.show();
        int runsDuringBigFile = 0; // the first is the run's own, before the file starts
        QTimer spy;
        spy.setInterval(0);
        QObject::connect(&spy, &QTimer::timeout, [&] {
            if (window.progressBar().text() != "Processing: big.txt") {
                return;
            }
            ++runsDuringBigFile;
            if (closeMidFile && runsDuringBigFile == 2) {
                QVERIFY(!QFile::exists(f.path("out/big.txt"))); // not committed yet
                window.close();
            }
        });
        spy.start();
        f.child<QPushButton>("PushButton2")->click();
        spy.stop();

        QVERIFY2(runsDuringBigFile >= (closeMidFile ? 2 : 4),
                 qPrintable(QString::number(runsDuringBigFile)));
        QCOMPARE(ReadFile(f.path("out/big.txt")), text.toUpper() + "\r\n");
        QCOMPARE(QFile::exists(f.path("out/next.txt")), !closeMidFile);
        QCOMPARE(f.dialogs->texts(Kind::Message).contains("Done."), !closeMidFile);
        QCOMPARE(f.dialogs->texts(Kind::ErrorReport), QStringList());
    }

    // The mode is read from the case-mode box for the run.
    void lowerCaseMode() {
        QVERIFY(QDir(f.work->path()).mkpath("out"));
        WriteFile(f.path("a.txt"), "MiXeD");
        Form1 &window = startWithOutput(f.path("out"));
        f.child<QComboBox>("Combo1")->setCurrentIndex(1);
        window.fileList().AppendPath(f.path("a.txt"));
        f.child<QPushButton>("PushButton2")->click();
        QCOMPARE(ReadFile(f.path("out/a.txt")), QByteArray("mixed\r\n"));
    }
};

QTEST_MAIN(TestForm1Run)
#include "test_form1_run.moc"
