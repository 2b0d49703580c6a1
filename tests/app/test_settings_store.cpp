#include "app/failure.h"
#include "app/settings_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lettrova;

// Every case points the store at a fresh configuration folder of its own.
class TestSettingsStore : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString home() const { return m_dir->path(); }
    // Where the store keeps its settings, below the configuration folder.
    QString storeFile() const { return home() + QStringLiteral("/Varnhold/Varnhold.ini"); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // QSettings reads XDG_CONFIG_HOME once per process; later cases move it with setPath.
        qputenv("XDG_CONFIG_HOME", home().toUtf8());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home());
    }

    void absentIsNotEmpty() {
        QCOMPARE(GetSetting(key::kOutputFolder, QStringLiteral("/default/")),
                 QStringLiteral("/default/"));
        SaveSetting(key::kOutputFolder, QString());
        QCOMPARE(GetSetting(key::kOutputFolder, QStringLiteral("/default/")), QString());
        QVERIFY(QFile::exists(storeFile()));
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << QString();
        QTest::newRow("path") << QStringLiteral("/home/user/Desktop/");
        QTest::newRow("non-ascii") << QStringLiteral("/tmp/Ünïcødé/Ελληνικά/日本語/😀");
        QTest::newRow("control characters") << QString::fromUtf16(u"a\u0001b\tc\r\nd\u001f\u007f");
        QTest::newRow("ini syntax") << QStringLiteral("a=b;c,d [Lettrova] \"q\" \\x #h");
        QTest::newRow("leading at") << QStringLiteral("@Invalid()");
        QTest::newRow("number-like") << QStringLiteral("0012");
        QTest::newRow("blanks") << QStringLiteral("  txt  ");
        QTest::newRow("high codes") << QString::fromUtf16(u"\u00ff\u0080\u0001\u00fe");
    }
    void roundTrip() {
        QFETCH(QString, value);
        SaveSetting(key::kExtension, value);
        QCOMPARE(GetSetting(key::kExtension, QStringLiteral("*")), value);
    }

    // Each save reaches the disk at once: another process reads it back.
    void savedValueIsSeenByAnotherProcess() {
        SaveSetting(key::kLastFolder, QStringLiteral("/srv/texts"));
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.contains("[Lettrova]"));
        QVERIFY(content.contains("/srv/texts"));
    }

    // A configuration folder where a file stands instead: the write failure reaches the caller.
    void writeFailureIsRaised() {
        QFile blocker(home() + QStringLiteral("/Varnhold"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        bool failed = false;
        try {
            SaveSetting(key::kOutputFolder, QStringLiteral("/x/"));
        } catch (const Failure &failure) {
            failed = true;
            QVERIFY(failure.description().contains(QStringLiteral("cannot be written")));
        }
        QVERIFY(failed);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
