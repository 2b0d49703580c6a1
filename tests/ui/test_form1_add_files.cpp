// "Add File(s)" and "Clear List" through the window.
#include "form1_fixture.h"

#include "app/pointer.h"
#include "filelist/file_selection.h"

#include <QFile>
#include <QPushButton>

using namespace lettrova;
using Kind = ScriptedDialogs::Kind;

namespace {

QStringList Items(Form1 &window) {
    QStringList items;
    for (int i = 1; i <= window.fileList().ItemCount(); ++i) {
        items << window.fileList().ItemPath(i);
    }
    return items;
}

} // namespace

class TestForm1AddFiles : public QObject {
    Q_OBJECT
    Form1Fixture f;

private slots:
    void init() {
        f.reset();
        QVERIFY(QDir().mkpath(f.path("sub/deeper")) && QDir().mkpath(f.path("subway")));
        for (const char *name :
             {"a.txt", "b.txt", "c", "sub/x.txt", "sub/deeper/y.txt", "subway/z.txt"}) {
            QFile file(f.path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    // "@" stands for the work folder. Root entries name folders that exist everywhere.
    void addFiles_data() {
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("messages");
        const QString bad = "@/gone\u0001.txt";
        const QString badMessage =
            bad + "\r\rwas not added because it has bad characters in the filename.";
        QTest::newRow("cancel") << QStringList() << QStringList() << QStringList();
        QTest::newRow("one file as given")
            << QStringList{"@/a.txt"} << QStringList{"@/a.txt"} << QStringList();
        QTest::newRow("several in order")
            << QStringList{"@/c", "@/a.txt", "@/b.txt"} << QStringList{"@/c", "@/a.txt", "@/b.txt"}
            << QStringList();
        QTest::newRow("same file twice") << QStringList{"@/a.txt", "@/a.txt"}
                                         << QStringList{"@/a.txt", "@/a.txt"} << QStringList();
        QTest::newRow("one in root") << QStringList{"/etc"} << QStringList{"/etc"} << QStringList();
        QTest::newRow("several in root: one separator")
            << QStringList{"/etc", "/usr"} << QStringList{"/etc", "/usr"} << QStringList();
        // Names typed into the dialog can come from other folders than the first one.
        QTest::newRow("two folders") << QStringList{"@/sub/x.txt", "@/a.txt"}
                                     << QStringList{"@/sub/x.txt", "@/a.txt"} << QStringList();
        QTest::newRow("relative name below the first folder")
            << QStringList{"@/a.txt", "@/sub/x.txt", "@/sub/deeper/y.txt"}
            << QStringList{"@/a.txt", "@/sub/x.txt", "@/sub/deeper/y.txt"} << QStringList();
        QTest::newRow("sibling folders that share a prefix")
            << QStringList{"@/sub/x.txt", "@/subway/z.txt"}
            << QStringList{"@/sub/x.txt", "@/subway/z.txt"} << QStringList();
        QTest::newRow("one from the root, one from the work folder")
            << QStringList{"/etc", "@/b.txt"} << QStringList{"/etc", "@/b.txt"} << QStringList();
        QTest::newRow("bad name among three")
            << QStringList{"@/a.txt", bad, "@/b.txt"} << QStringList{"@/a.txt", "@/b.txt"}
            << QStringList{badMessage};
        QTest::newRow("single bad name")
            << QStringList{bad} << QStringList() << QStringList{badMessage};
        QStringList many;
        for (int i = 0; i < 300; ++i) {
            many << "@/" + QString(100, QChar('a' + i % 26)) + QString::number(i);
        }
        QTest::newRow("over 30000 characters")
            << many << QStringList() << QStringList{kTooManyFilesMessage};
    }
    void addFiles() {
        QFETCH(QStringList, answer);
        QFETCH(QStringList, items);
        QFETCH(QStringList, messages);
        answer.replaceInStrings("@", f.work->path());
        items.replaceInStrings("@", f.work->path());
        messages.replaceInStrings("@", f.work->path());
        Form1 &window = f.start();
        window.fileList().AppendPath("/listed/before.txt");
        f.dialogs->fileAnswers.enqueue(answer);
        f.child<QPushButton>("PushButton1")->click();

        QCOMPARE(Items(window), QStringList{"/listed/before.txt"} + items);
        QCOMPARE(f.dialogs->texts(Kind::Message), messages);
        QCOMPARE(f.dialogs->texts(Kind::ErrorReport), QStringList());
        const ScriptedDialogs::Call &open = f.dialogs->calls.front();
        QCOMPARE(open.kind, Kind::OpenFiles);
        QCOMPARE(open.text, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
        QCOMPARE(open.detail, QStringLiteral("All Files (*.*)"));
    }

    void clearListIsRefusedWhileBusy() {
        Form1 &window = f.start();
        window.fileList().AppendPath(f.path("a.txt"));
        window.fileList().AppendPath(f.path("b.txt"));
        window.setPointer(kHourglassPointer);
        f.child<QPushButton>("PushButton4")->click();
        QCOMPARE(window.fileList().ItemCount(), 2);
        window.setPointer(kCustomPointer);
        f.child<QPushButton>("PushButton4")->click();
        QCOMPARE(window.fileList().ItemCount(), 0);
        f.child<QPushButton>("PushButton4")->click(); // an empty list stays empty, says nothing
        QCOMPARE(window.fileList().ItemCount(), 0);
        QVERIFY(f.dialogs->calls.isEmpty());
    }
};

QTEST_MAIN(TestForm1AddFiles)
#include "test_form1_add_files.moc"
