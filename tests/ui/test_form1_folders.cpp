// The output folder box and its browse button, and "Add All File(s) In Folder".
#include "form1_fixture.h"

#include "app/build_config.h"
#include "app/pointer.h"
#include "samples/sample_list.h"
#include "ui/form1.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace lettrova;
using Kind = ScriptedDialogs::Kind;

class TestForm1Folders : public QObject {
    Q_OBJECT
    Form1Fixture f;

    void touch(const QString &relative) {
        const QString path = f.path(relative);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void init() {
        f.reset();
        SaveSetting(key::kOutputFolder, QStringLiteral("/before/"));
        SaveSetting(key::kSnapshot, QStringLiteral("kept"));
    }

    void browseOutputFolder_data() {
        QTest::addColumn<QString>("lastFolderDot"); // "<absent>" when never stored
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("storedDot");
        QTest::newRow("cancel") << "/old"
                                << ""
                                << "/before/"
                                << "/old";
        QTest::newRow("cancel, never picked") << "<absent>"
                                              << ""
                                              << "/before/"
                                              << "<absent>";
        QTest::newRow("folder gets a separator") << "/old"
                                                 << "/x"
                                                 << "/x/"
                                                 << "/x";
        QTest::newRow("root gets none") << ""
                                        << "/"
                                        << "/"
                                        << "/";
    }
    void browseOutputFolder() {
        QFETCH(QString, lastFolderDot);
        QFETCH(QString, picked);
        QFETCH(QString, text1);
        QFETCH(QString, storedDot);
        if (lastFolderDot != "<absent>") {
            SaveSetting(key::kLastFolderDot, lastFolderDot);
        }
        f.start();
        f.dialogs->folderAnswers.enqueue(picked);
        f.child<QPushButton>("PushButton7")->click();

        QCOMPARE(f.dialogs->calls.size(), 1);
        QCOMPARE(f.dialogs->calls[0].kind, Kind::PickFolder);
        QCOMPARE(f.dialogs->calls[0].text, QStringLiteral("Please select folder:"));
        QCOMPARE(f.dialogs->calls[0].detail,
                 lastFolderDot == "<absent>" ? QString() : lastFolderDot);
        QCOMPARE(f.child<QLineEdit>("Text1")->text(), text1);
        QCOMPARE(Form1Fixture::stored(key::kOutputFolder), text1);
        QCOMPARE(Form1Fixture::stored(key::kLastFolderDot), storedDot);
    }

    // The store cannot be written: both saves of the pick are reported with their own steps,
    // and the box still shows the picked folder.
    void browseWithUnwritableStore() {
        f.start();
        QFile blocker(f.settingsDir->filePath("Varnhold"));
        QVERIFY(QDir(blocker.fileName()).removeRecursively());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.dialogs->folderAnswers.enqueue("/x");
        f.child<QPushButton>("PushButton7")->click();
        const QStringList reports = f.dialogs->texts(Kind::ErrorReport);
        QCOMPARE(reports.size(), 2);
        QVERIFY(reports[0].contains(
            "\r\nin Quorbel2021/08/31.Form1.PushButton7_Click at line 104\r\r"));
        QVERIFY(reports[1].contains(
            "\r\nin Quorbel2021/08/31.Form1.PushButton7_Click at line 106\r\r"));
        QCOMPARE(f.child<QLineEdit>("Text1")->text(), QStringLiteral("/x/"));
        QCOMPARE(f.dialogs->texts(Kind::Message), QStringList()); // no typing notice on top
    }

    void typingStoresEveryChange() {
        f.start();
        auto *text1 = f.child<QLineEdit>("Text1");
        text1->selectAll();
        QTest::keyClick(text1, Qt::Key_Backspace);
        QCOMPARE(Form1Fixture::stored(key::kOutputFolder), QString());
        for (const QString expected : {"/", "/s", "/sr"}) {
            QTest::keyClick(text1, expected.back().toLatin1());
            QCOMPARE(Form1Fixture::stored(key::kOutputFolder), expected);
        }
        QVERIFY(f.dialogs->calls.isEmpty());
    }

    void addAllPromptAndPicker_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("extension"); // stored afterwards
        QTest::addColumn<int>("pickerCalls");
        QTest::newRow("cancel in prompt") << ""
                                          << "doc" << 0;
        QTest::newRow("answer, then cancel in picker") << "txt"
                                                       << "txt" << 1;
        QTest::newRow("answer kept as typed") << " .TXT "
                                              << " .TXT " << 1;
    }
    void addAllPromptAndPicker() {
        QFETCH(QString, answer);
        QFETCH(QString, extension);
        QFETCH(int, pickerCalls);
        SaveSetting(key::kExtension, QStringLiteral("doc"));
        SaveSetting(key::kLastFolder, QStringLiteral("/srv/last"));
        Form1 &window = f.start();
        f.dialogs->inputAnswers.enqueue(answer);
        f.child<QPushButton>("PushButton3")->click();

        const ScriptedDialogs::Call &prompt = f.dialogs->calls.front();
        QCOMPARE(prompt.kind, Kind::InputBox);
        QCOMPARE(prompt.text,
                 QStringLiteral("Enter file extension to load:\r\r(* for all files, txt "
                                "for all txt files, doc for all doc files, etc.)"));
        QCOMPARE(prompt.detail, QStringLiteral("doc"));
        QCOMPARE(f.dialogs->calls.size(), 1 + pickerCalls);
        if (pickerCalls) {
            QCOMPARE(f.dialogs->calls[1].detail, QStringLiteral("/srv/last"));
        }
        QCOMPARE(Form1Fixture::stored(key::kExtension), extension);
        QCOMPARE(Form1Fixture::stored(key::kLastFolder), QStringLiteral("/srv/last"));
        QCOMPARE(window.fileList().ItemCount(), 0);
        QCOMPARE(window.pointer(), int(kDefaultPointer));
    }

    void addAllAddsTheTree() {
        touch("tree/a.txt");
        touch("tree/b.doc");
        touch("tree/~temp.txt");
        touch("tree/sub/c.TXT");
        touch("tree/sub/d");
        Form1 &window = f.start();
        window.fileList().AppendPath("/listed/first.txt");
        f.dialogs->inputAnswers.enqueue("txt");
        f.dialogs->folderAnswers.enqueue(f.path("tree"));
        f.child<QPushButton>("PushButton3")->click();

        QStringList items;
        for (int i = 1; i <= window.fileList().ItemCount(); ++i) {
            items << window.fileList().ItemPath(i);
        }
        QCOMPARE(items, QStringList(
                            {"/listed/first.txt", f.path("tree/a.txt"), f.path("tree/sub/c.TXT")}));
        QCOMPARE(Form1Fixture::stored(key::kExtension), QStringLiteral("txt"));
        QCOMPARE(Form1Fixture::stored(key::kLastFolder), f.path("tree"));
        QCOMPARE(window.pointer(), int(kDefaultPointer));
        QCOMPARE(f.dialogs->texts(Kind::ErrorReport), QStringList());
    }

    // "Load Sample/Example Files" adds the recorded samples that exist and are not listed yet,
    // then offers to open the sample folder.
    void loadSamples_data() {
        QTest::addColumn<bool>("openFolder");
        QTest::newRow("yes opens the folder") << true;
        QTest::newRow("no") << false;
    }
    void loadSamples() {
        QFETCH(bool, openFolder);
        touch("samples/one.txt");
        touch("samples/two.txt");
        const QString plain = f.path("samples/one.txt") + "|" + f.path("samples/gone.txt") + "|" +
                              f.path("samples/two.txt");
        SaveSetting(key::kSnapshot, EncodeSampleList(plain, QString::fromUtf8(build::kSampleKey)));
        Form1 &window = f.start();
        window.fileList().AppendPath(f.path("samples/two.txt"));
        f.dialogs->questionAnswers.enqueue(openFolder);
        f.child<QPushButton>("PushButton5")->click();

        QCOMPARE(window.fileList().ItemCount(), 2);
        QCOMPARE(window.fileList().ItemPath(2), f.path("samples/one.txt"));
        QCOMPARE(f.dialogs->texts(Kind::Question).size(), 1);
        const QStringList opened = f.dialogs->texts(Kind::OpenFolder);
        QCOMPARE(opened.size(), openFolder ? 1 : 0);
        if (openFolder) {
            QVERIFY(opened[0].startsWith(SampleFolder(QCoreApplication::applicationDirPath())));
        }
        QCOMPARE(f.dialogs->texts(Kind::ErrorReport), QStringList());
    }

    // A tree of many folders, closed on the first file it would add: nothing joins the list.
    void closingDuringScanAddsNothingMore() {
        for (int i = 0; i < 30; ++i) {
            touch(QStringLiteral("tree/d%1/f.txt").arg(i));
        }
        Form1 &window = f.start();
        window.show();
        f.dialogs->inputAnswers.enqueue("*");
        f.dialogs->folderAnswers.enqueue(f.path("tree"));
        window.close();
        f.child<QPushButton>("PushButton3")->click();
        QCOMPARE(window.fileList().ItemCount(), 0);
        QCOMPARE(window.pointer(), int(kDefaultPointer));
    }
};

QTEST_MAIN(TestForm1Folders)
#include "test_form1_folders.moc"
