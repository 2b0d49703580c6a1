#include "app/build_config.h"
#include "app/dialogs.h"
#include "app/pending_events.h"
#include "app/settings_store.h"
#include "filelist/path_list.h"
#include "samples/sample_list.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>

#include <memory>

using namespace lettrova;

namespace {

const QString kKey = QString::fromUtf8(build::kSampleKey);

class ListDouble : public PathList {
public:
    QStringList paths;
    void AppendPath(const QString &path) override { paths.append(path); }
    int ItemCount() const override { return int(paths.size()); }
    QString ItemPath(int index) const override { return paths.value(index - 1); }
    bool IsPathListed(const QString &path) const override { return paths.contains(path); }
};

class DialogsDouble : public Dialogs {
public:
    bool answer = false;
    QStringList questions;
    QStringList openedFolders;
    void message(const QString &) override { QFAIL("no message expected"); }
    bool question(const QString &text) override {
        questions.append(text);
        return answer;
    }
    QString inputBox(const QString &, const QString &) override { return {}; }
    QString pickFolder(const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &) override { return {}; }
    void openFolder(const QString &path) override { openedFolders.append(path); }
    void errorReport(const QString &) override { QFAIL("no error report expected"); }
};

const QString kQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that "
    "you can view them before working with them)?");

// A sample file's content.
bool WriteSample(const QString &path) {
    return lettrova::testing::WriteBytes(path, "text\n");
}

// The names of a folder as the directory returns them.
QStringList NamesInDirectoryOrder(const QString &folder) {
    QStringList names;
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    while (dirent *entry = dir ? readdir(dir) : nullptr) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..")) {
            names.append(name);
        }
    }
    if (dir) {
        closedir(dir);
    }
    return names;
}

// Counts the events it receives: a stand-in for the window's pending events.
class EventCounter : public QObject {
public:
    int received = 0;
    bool event(QEvent *) override {
        ++received;
        return true;
    }
};

} // namespace

class TestSampleList : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QTemporaryDir> m_program;
    QString programFolder() const { return m_program->path(); }

private slots:
    void init() {
        m_config = std::make_unique<QTemporaryDir>();
        m_program = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid() && m_program->isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config->path());
    }

    // Coded values worked out by hand from the key's byte codes.
    void knownCodes_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("coded");
        // "/a|é" = 2F 61 7C C3 A9 with m o r v a: 156 208 238 313-255=58 266-255=11.
        QTest::newRow("default key, sums past 255")
            << QString::fromUtf8("/a|\u00e9") << QStringLiteral("morvalen")
            << QString::fromUtf16(u"\u009c\u00d0\u00ee:\u000b");
        // "Þ" = C3 9E with a b: 195+97=292-255=37 ('%'), 158+98=256 -> 1.
        QTest::newRow("sum of exactly 256 becomes 1")
            << QString::fromUtf8("\u00de") << QStringLiteral("ab")
            << QString::fromUtf16(u"%\u0001");
        // The key cycles: "AAA" = 65 65 65 with x y: 185 186 185.
        QTest::newRow("key cycles") << QStringLiteral("AAA") << QStringLiteral("xy")
                                    << QString::fromUtf16(u"\u00b9\u00ba\u00b9");
    }
    void knownCodes() {
        QFETCH(QString, plain);
        QFETCH(QString, key);
        QFETCH(QString, coded);
        QCOMPARE(EncodeSampleList(plain, key), coded);
        QCOMPARE(DecodeSampleList(coded, key), plain);
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << QString();
        QTest::newRow("two paths")
            << QStringLiteral("/opt/lettrova/Samples/a.txt|/opt/lettrova/Samples/b.txt");
        QTest::newRow("accents") << QString::fromUtf8("/home/zoé/Café Crème/ÅÆØ.txt");
        QTest::newRow("greek") << QString::fromUtf8("/srv/Ελληνικά/αβγ.txt");
        QTest::newRow("cjk") << QString::fromUtf8("/data/日本語/漢字テキスト.txt");
        QTest::newRow("emoji") << QString::fromUtf8("/tmp/😀 smile/🎉.txt");
        QTest::newRow("bars and control characters")
            << QString::fromUtf16(u"||a|\u0001\u0009\u000d\u000a\u001f\u007f|\u00ff|");
        QTest::newRow("high Latin-1 codes") << QString::fromUtf16(u"\u0080\u00a0\u00fe\u00ff");
        QString longList;
        while (longList.size() <= 40000) {
            longList +=
                QStringLiteral("/opt/lettrova/Samples/file number %1 é.txt|").arg(longList.size());
        }
        QTest::newRow("longer than 32,767 characters") << longList;
    }
    void roundTrip() {
        QFETCH(QString, plain);
        const QString coded = EncodeSampleList(plain, kKey);
        QCOMPARE(coded.size(), plain.toUtf8().size());
        for (const QChar c : coded) {
            QVERIFY2(c.unicode() >= 1 && c.unicode() <= 255,
                     qPrintable(QString::number(c.unicode())));
        }
        QCOMPARE(DecodeSampleList(coded, kKey), plain);
    }

    // A long list lets pending window events run while it is coded; a short one codes at once.
    void pendingEventsRunDuringLongCoding_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("eventsRun");
        QTest::newRow("short list") << 200 << false;
        QTest::newRow("long list") << 100000 << true;
    }
    void pendingEventsRunDuringLongCoding() {
        QFETCH(int, length);
        QFETCH(bool, eventsRun);
        const QString plain(length, QLatin1Char('a'));
        EventCounter counter;
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        const QString coded = EncodeSampleList(plain, kKey);
        QCOMPARE(counter.received > 0, eventsRun);
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        counter.received = 0;
        QCOMPARE(DecodeSampleList(coded, kKey), plain);
        QCOMPARE(counter.received > 0, eventsRun);
        QCoreApplication::removePostedEvents(&counter);
    }

    // The window closed while the record was coded: the build stores nothing (the next start
    // builds it again) and the load adds nothing and asks nothing.
    void programEndStopsBuildAndLoad() {
        const QString samples = programFolder() + QStringLiteral("/Samples");
        QVERIFY(QDir().mkpath(samples));
        QVERIFY(WriteSample(samples + QStringLiteral("/a.txt")));
        SaveSetting(key::kSnapshot, QString());
        ListDouble list;
        DialogsDouble dialogs;
        RequestProgramEnd();
        BuildSampleList(programFolder());
        const QString stored = GetSetting(key::kSnapshot, QStringLiteral("absent"));
        SaveSetting(key::kSnapshot, EncodeSampleList(samples + QStringLiteral("/a.txt"), kKey));
        LoadSampleFiles(list, dialogs, programFolder());
        ResetProgramEndRequest();
        QCOMPARE(stored, QString());
        QCOMPARE(list.paths, QStringList());
        QCOMPARE(dialogs.questions, QStringList());
    }

    // The record lists the sample folder in directory order, each path in full, coded.
    void buildRecordsFolderInDirectoryOrder() {
        const QString samples = programFolder() + QStringLiteral("/Samples");
        QVERIFY(QDir().mkpath(samples));
        for (const char *name : {"a.txt", "b.txt", "ü c.txt"}) {
            QVERIFY(WriteSample(samples + QLatin1Char('/') + QString::fromUtf8(name)));
        }
        QVERIFY(QDir().mkpath(samples + QStringLiteral("/sub folder")));
        BuildSampleList(programFolder());

        QStringList expected;
        for (const QString &name : NamesInDirectoryOrder(samples)) {
            if (QFileInfo(samples + QLatin1Char('/') + name).isFile()) {
                expected.append(samples + QLatin1Char('/') + name);
            }
        }
        QCOMPARE(expected.size(), 3);
        const QString stored = GetSetting(key::kSnapshot, QStringLiteral("absent"));
        QVERIFY(stored != expected.join(QLatin1Char('|')));
        QCOMPARE(DecodeSampleList(stored, kKey), expected.join(QLatin1Char('|')));
    }

    void buildWithoutSampleFolderStoresEmptyText() {
        BuildSampleList(programFolder());
        QCOMPARE(GetSetting(key::kSnapshot, QStringLiteral("absent")), QString());
    }

    // Loading adds what was recorded and still exists and is not listed, and asks every time.
    void loadAddsRecordedSamplesOnce() {
        const QString samples = programFolder() + QStringLiteral("/Samples");
        QVERIFY(QDir().mkpath(samples));
        const QString a = samples + QStringLiteral("/a.txt");
        const QString b = samples + QStringLiteral("/b.txt");
        QVERIFY(WriteSample(a) && WriteSample(b));
        SaveSetting(key::kSnapshot, EncodeSampleList(a + QLatin1Char('|') + b, kKey));
        // Files that join the folder after the record are not offered.
        QVERIFY(WriteSample(samples + QStringLiteral("/c.txt")));

        ListDouble list;
        DialogsDouble dialogs;
        LoadSampleFiles(list, dialogs, programFolder());
        QCOMPARE(list.paths, (QStringList{a, b}));
        QCOMPARE(dialogs.questions, QStringList{kQuestion});

        LoadSampleFiles(list, dialogs, programFolder());
        QCOMPARE(list.paths, (QStringList{a, b}));
        QCOMPARE(dialogs.questions.size(), 2);
    }

    // The record gives every path back unchanged, also where the program folder or a sample's
    // name holds "|"; a list without one keeps the plain "|" form.
    void recordGivesEveryPathBack_data() {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("plainForm");
        QTest::newRow("plain names") << "prog" << QStringList{"a.txt", "b.txt"} << true;
        QTest::newRow("bar in the program folder")
            << "my|prog" << QStringList{"a.txt", "b.txt"} << false;
        QTest::newRow("bar at the folder's end") << "prog|" << QStringList{"a.txt"} << false;
        QTest::newRow("bars in a sample's name")
            << "prog" << QStringList{"|x||y|.txt", "b.txt"} << false;
    }
    void recordGivesEveryPathBack() {
        QFETCH(QString, folderName);
        QFETCH(QStringList, names);
        QFETCH(bool, plainForm);
        const QString folder = programFolder() + QLatin1Char('/') + folderName;
        const QString samples = folder + QStringLiteral("/Samples");
        QVERIFY(QDir().mkpath(samples));
        QStringList paths;
        for (const QString &name : names) {
            QVERIFY(WriteSample(samples + QLatin1Char('/') + name));
        }
        for (const QString &name : NamesInDirectoryOrder(samples)) {
            paths << samples + QLatin1Char('/') + name;
        }
        BuildSampleList(folder);
        const QString plain = DecodeSampleList(GetSetting(key::kSnapshot, QString()), kKey);
        QCOMPARE(plain == paths.join(QLatin1Char('|')), plainForm);

        ListDouble list;
        DialogsDouble dialogs;
        LoadSampleFiles(list, dialogs, folder);
        QCOMPARE(list.paths, paths);
    }

    void loadSkipsRemovedSample() {
        const QString samples = programFolder() + QStringLiteral("/Samples");
        QVERIFY(QDir().mkpath(samples));
        const QString a = samples + QStringLiteral("/a.txt");
        const QString b = samples + QStringLiteral("/b.txt");
        QVERIFY(WriteSample(a) && WriteSample(b));
        BuildSampleList(programFolder());
        QVERIFY(QFile::remove(b));

        ListDouble list;
        DialogsDouble dialogs;
        LoadSampleFiles(list, dialogs, programFolder());
        QCOMPARE(list.paths, QStringList{a});
    }

    // An absent or empty record adds nothing but still asks; the answer decides the opening.
    void questionAnswer_data() {
        QTest::addColumn<bool>("recordEmpty");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("opened");
        const QStringList samplesFolder{QStringLiteral("%1/Samples/")};
        QTest::newRow("absent record, yes") << false << true << samplesFolder;
        QTest::newRow("absent record, no") << false << false << QStringList();
        QTest::newRow("empty record, yes") << true << true << samplesFolder;
    }
    void questionAnswer() {
        QFETCH(bool, recordEmpty);
        QFETCH(bool, answer);
        QFETCH(QStringList, opened);
        if (recordEmpty) {
            SaveSetting(key::kSnapshot, QString());
        }
        ListDouble list;
        DialogsDouble dialogs;
        dialogs.answer = answer;
        LoadSampleFiles(list, dialogs, programFolder());
        QCOMPARE(list.paths, QStringList());
        QCOMPARE(dialogs.questions, QStringList{kQuestion});
        for (QString &folder : opened) {
            folder = folder.arg(programFolder());
        }
        QCOMPARE(dialogs.openedFolders, opened);
    }
};

QTEST_GUILESS_MAIN(TestSampleList)
#include "test_sample_list.moc"
