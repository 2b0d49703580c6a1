#include "app/error_report.h"
#include "app/failure.h"
#include "recording_reporter.h"

#include <QTest>

#include <new>
#include <stdexcept>

using namespace lettrova;
using lettrova::testing::RecordingReporter;

class TestErrorReport : public QObject {
    Q_OBJECT
private slots:
    void messageText_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("expected");
        const QString tail =
            QStringLiteral("\r\rPlease email screenshot of this message to ") + SupportAddress();
        QTest::newRow("run step") << "Permission denied" << location::kStart << 126
                                  << "Permission denied\r\nin Quorbel2021/08/31.Form1."
                                     "PushButton2_Click at line 126" +
                                         tail;
        QTest::newRow("empty description")
            << "" << location::kFolderScan << 100
            << "\r\nin ZelvanTitle2021/08/31.AddFolder.GetSubDirectories2016 at line 100" + tail;
        QTest::newRow("odd step number") << "x" << location::kAddAll << 333
                                         << "x\r\nin Quorbel2021/08/31.Form1.PushButton3_Click "
                                            "at line 333" +
                                                tail;
    }
    void messageText() {
        QFETCH(QString, description);
        QFETCH(QString, location);
        QFETCH(int, step);
        QFETCH(QString, expected);
        QCOMPARE(ErrorReportText(description, location, step), expected);
    }

    void locationsEndInASpace() {
        for (const QString &text : {location::kFormLoad, location::kAddFiles, location::kStart,
                                    location::kAddAll, location::kClearList, location::kLoadSamples,
                                    location::kBrowseOutput, location::kFolderScan}) {
            QVERIFY(text.startsWith(QStringLiteral("in ")));
            QVERIFY(text.endsWith(QLatin1Char(' ')));
        }
        QVERIFY(!SupportAddress().isEmpty());
        QVERIFY(!SupportAddress().endsWith(QLatin1Char('.')));
    }

    // A failed action is reported with its number and the next step still runs; a failed test
    // counts as passed, so the step under it runs.
    void guardedStepsGoOn() {
        RecordingReporter reporter;
        GuardedProcedure procedure(reporter, location::kStart);
        QStringList ran;
        QVERIFY(procedure.run(100, [&] { ran << "100"; }));
        QVERIFY(!procedure.run(102, [&] {
            throw Failure(QStringLiteral("No such file or directory"));
            ran << "never";
        }));
        QVERIFY(procedure.run(104, [&] { ran << "104"; }));
        QVERIFY(procedure.test(106, []() -> bool { throw std::runtime_error("broken test"); }));
        QVERIFY(!procedure.test(108, [] { return false; }));
        QVERIFY(!procedure.run(110, [] { throw std::bad_alloc(); }));
        QCOMPARE(ran, QStringList({"100", "104"}));
        QCOMPARE(reporter.entries.size(), 3);
        QCOMPARE(reporter.entries[0].step, 102);
        QCOMPARE(reporter.entries[0].description, QStringLiteral("No such file or directory"));
        QCOMPARE(reporter.entries[0].location, location::kStart);
        QCOMPARE(reporter.entries[1].step, 106);
        QCOMPARE(reporter.entries[1].description, QStringLiteral("broken test"));
        QCOMPARE(reporter.entries[2].description, QStringLiteral("Out of memory"));
    }
};

QTEST_GUILESS_MAIN(TestErrorReport)
#include "test_error_report.moc"
