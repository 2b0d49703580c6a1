// The window under faults: a settings store that cannot be written, a second action started
// inside a running one, and the window closed while a drop's scan runs.
#include "form1_fixture.h"

#include "app/pointer.h"
#include "test_files.h"
#include "ui/file_list_view.h"
#include "ui/literal_progress_bar.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

using namespace lettrova;
using namespace lettrova::testing;
using Kind = ScriptedDialogs::Kind;

namespace {

QStringList Items(const PathList &list) {
    QStringList items;
    for (int i = 1; i <= list.ItemCount(); ++i) {
        items << list.ItemPath(i);
    }
    return items;
}

QString Line(const char *procedure, int step) {
    return QStringLiteral("\r\nin Quorbel2021/08/31.Form1.%1 at line %2\r\r")
        .arg(QLatin1String(procedure))
        .arg(step);
}

} // namespace

class TestForm1Faults : public QObject {
    Q_OBJECT
    Form1Fixture f;

    // Makes the store unwritable: a file where its folder belongs, or a folder where its file
    // belongs (root ignores permissions, so no mode bits would do).
    void blockStore(const QString &how) {
        const QString folder = f.settingsDir->filePath(QStringLiteral("Varnhold"));
        QVERIFY(QDir(folder).removeRecursively());
        if (how == "file for the folder") {
            WriteFile(folder, "not a folder");
        } else {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/Varnhold.ini/inner")));
        }
    }

    // Drops `paths` on the window's list as a file manager would.
    void drop(const QStringList &paths) {
        auto *view = f.window->findChild<FileListView *>();
        QVERIFY(view != nullptr);
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths) {
            urls << QUrl::fromLocalFile(path);
        }
        data.setUrls(urls);
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &dropped);
    }

private slots:
    void init() { f.reset(); }

    // Every place the window saves a setting, with a store that cannot be written: each failed
    // save is reported with its procedure and step, typing tells it once, and the actions
    // still do their work.
    void unwritableStore_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("file for the folder") << "file for the folder";
        QTest::newRow("folder for the file") << "folder for the file";
    }
    void unwritableStore() {
        QFETCH(QString, how);
        blockStore(how);
        WriteFile(f.path("tree/a.txt"), "a");
        WriteFile(f.path("tree/sub/b.txt"), "b");
        f.start();
        QStringList reports = f.dialogs->texts(Kind::ErrorReport);
        QCOMPARE(reports.size(), 2);
        QVERIFY2(reports[0].contains(Line("Form_Load", 110)), qPrintable(reports[0])); // Snapshot
        QVERIFY2(reports[1].contains(Line("Form_Load", 142)), qPrintable(reports[1]));
        QVERIFY(reports[0].contains("cannot be written"));

        f.dialogs->calls.clear();
        QTest::keyClicks(f.child<QLineEdit>("Text1"), "xy");
        QCOMPARE(f.dialogs->texts(Kind::Message).size(), 1);
        QCOMPARE(f.dialogs->texts(Kind::ErrorReport), QStringList());

        f.dialogs->calls.clear();
        f.dialogs->inputAnswers.enqueue("txt");
        f.dialogs->folderAnswers.enqueue(f.path("tree"));
        f.child<QPushButton>("PushButton3")->click();
        reports = f.dialogs->texts(Kind::ErrorReport);
        QCOMPARE(reports.size(), 2);
        QVERIFY2(reports[0].contains(Line("PushButton3_Click", 100)), qPrintable(reports[0]));
        QVERIFY2(reports[1].contains(Line("PushButton3_Click", 333)), qPrintable(reports[1]));
        QCOMPARE(Items(f.window->fileList()),
                 (QStringList{f.path("tree/a.txt"), f.path("tree/sub/b.txt")}));
        QCOMPARE(f.window->pointer(), int(kDefaultPointer));

        f.dialogs->calls.clear();
        f.dialogs->folderAnswers.enqueue(f.path("tree"));
        f.child<QPushButton>("PushButton7")->click();
        reports = f.dialogs->texts(Kind::ErrorReport);
        QCOMPARE(reports.size(), 2);
        QVERIFY2(reports[0].contains(Line("PushButton7_Click", 104)), qPrintable(reports[0]));
        QVERIFY2(reports[1].contains(Line("PushButton7_Click", 106)), qPrintable(reports[1]));
        QCOMPARE(f.child<QLineEdit>("Text1")->text(), f.path("tree") + "/");
    }

    // A second Start clicked while the first run lets events run: each run keeps its own
    // state, both end with "Done.", every output is whole and right, the outer run shows the
    // hourglass again for its remaining files, and the pointer ends as the default.
    void secondStartInsideARun_data() {
        QTest::addColumn<QString>("clickAt"); // the bar's text when the second click comes
        QTest::newRow("first file's step 106") << "Progress Bar";
        QTest::newRow("third file's step 116") << "Processing: c.txt";
    }
    void secondStartInsideARun() {
        QFETCH(QString, clickAt);
        const QStringList names{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};
        for (const QString &name : names) {
            WriteFile(f.path("in/" + name), "text of " + name.toLatin1());
        }
        QVERIFY(QDir().mkpath(f.path("out")));
        SaveSetting(key::kOutputFolder, f.path("out"));
        Form1 &window = f.start();
        for (const QString &name : names) {
            window.fileList().AppendPath(f.path("in/" + name));
        }
        auto *start = f.child<QPushButton>("PushButton2");

        bool clicked = false;
        bool innerDone = false;
        QList<int> pointersAfterInner; // while the outer run still works
        QTimer watcher;
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            const QString text = window.progressBar().text();
            if (!clicked && text == clickAt) {
                clicked = true;
                start->click();
                innerDone = true;
                return;
            }
            if (innerDone && text.startsWith("Processing: ")) {
                pointersAfterInner << window.pointer();
            }
        });
        watcher.start();
        start->click();
        watcher.stop();

        QVERIFY(clicked);
        QCOMPARE(f.dialogs->texts(Kind::Message), (QStringList{"Done.", "Done."}));
        QCOMPARE(f.dialogs->texts(Kind::ErrorReport), QStringList());
        for (const QString &name : names) {
            QCOMPARE(ReadFile(f.path("out/" + name)),
                     "TEXT OF " + name.toUpper().toLatin1() + "\r\n");
        }
        QCOMPARE(
            QDir(f.path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            names);
        QVERIFY(!pointersAfterInner.isEmpty());
        QVERIFY(!pointersAfterInner.contains(int(kDefaultPointer)));
        QCOMPARE(window.pointer(), int(kDefaultPointer));
        QCOMPARE(window.progressBar().text(), QStringLiteral("Progress Bar"));
    }

    // A second "Add All File(s) In Folder" inside a running one: both lists end whole, each
    // file appears once per scan, and the pointer ends as the default.
    void secondAddAllInsideAScan() {
        QStringList files;
        for (int i = 0; i < 6; ++i) {
            files << f.path(QStringLiteral("tree/d%1/f.txt").arg(i));
            WriteFile(files.constLast(), "x");
        }
        Form1 &window = f.start();
        for (int i = 0; i < 2; ++i) {
            f.dialogs->inputAnswers.enqueue("txt");
            f.dialogs->folderAnswers.enqueue(f.path("tree"));
        }
        auto *addAll = f.child<QPushButton>("PushButton3");
        QTimer::singleShot(0, addAll, [addAll] { addAll->click(); });
        addAll->click();

        QStringList items = Items(window.fileList());
        items.sort();
        QStringList expected = files + files;
        expected.sort();
        QCOMPARE(items, expected);
        QCOMPARE(f.dialogs->texts(Kind::ErrorReport), QStringList());
        QCOMPARE(window.pointer(), int(kDefaultPointer));
    }

    // The window closed while a dropped folder is scanned: the scan stops, and neither its
    // files nor the drop's later entries join the list.
    void closingDuringADrop() {
        for (int i = 0; i < 30; ++i) {
            WriteFile(f.path(QStringLiteral("tree/d%1/f.txt").arg(i)), "x");
        }
        WriteFile(f.path("later.txt"), "x");
        WriteFile(f.path("other/g.txt"), "x");
        Form1 &window = f.start();
        window.show();
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        drop({f.path("tree"), f.path("later.txt"), f.path("other")});
        QCoreApplication::processEvents();
        QCOMPARE(window.fileList().ItemCount(), 0);
        QCOMPARE(f.dialogs->texts(Kind::ErrorReport), QStringList());
    }
    // Closing the window while a run lets events run ends the program as the real one is
    // started: the application's event loop returns, the run stops after the file at work, and
    // no output is left half-written.
    void closingDuringARunEndsTheProgram() {
        const QStringList names{"a.txt", "b.txt", "c.txt"};
        for (const QString &name : names) {
            WriteFile(f.path("in/" + name), QByteArray("some text ").repeated(10000));
        }
        QVERIFY(QDir().mkpath(f.path("out")));
        SaveSetting(key::kOutputFolder, f.path("out"));
        Form1 &window = f.start();
        for (const QString &name : names) {
            window.fileList().AppendPath(f.path("in/" + name));
        }
        window.show();
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (window.progressBar().text() == "Processing: b.txt") {
                window.close();
            }
        });
        closer.start();
        QTimer::singleShot(0, &window, [this] { f.child<QPushButton>("PushButton2")->click(); });
        QApplication::setQuitOnLastWindowClosed(true);
        QCOMPARE(QApplication::exec(), 0);

        QCOMPARE(ReadFile(f.path("out/a.txt")), QByteArray("SOME TEXT ").repeated(10000) + "\r\n");
        QCOMPARE(
            QDir(f.path("out"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"a.txt"});
        QCOMPARE(f.dialogs->texts(Kind::Message), QStringList());
    }
};

QTEST_MAIN(TestForm1Faults)
#include "test_form1_faults.moc"
