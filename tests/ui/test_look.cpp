#include "app/failure.h"
#include "app/pointer.h"
#include "look_stand_in.h"
#include "test_files.h"
#include "ui/look/cursor_files.h"
#include "ui/look/hover_feedback.h"
#include "ui/look/skin.h"

#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>

using namespace lettrova;

namespace {

const QString kProgramDir = QStringLiteral(LETTROVA_PROGRAM_DIR);

using lettrova::testing::ReadFile;
using lettrova::testing::WriteBytes;

// A point on the control itself, in window coordinates; frames are hit beside their child.
QPoint PointOn(QWidget *window, const QString &name) {
    if (name == QLatin1String("background")) {
        return QPoint(3, 3);
    }
    auto *control = window->findChild<QWidget *>(name);
    if (name.startsWith(QLatin1String("Frame"))) {
        return control->mapTo(window, QPoint(4, control->height() - 5));
    }
    return control->mapTo(window, control->rect().center());
}

} // namespace

class TestLook : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_fixtures; // for data tables, which are built before init() runs

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // The plain colours always; the sheet only from a regular file at x/o.cjs.
    void skin_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("applied");
        QTest::newRow("no skin") << QStringLiteral("none") << false;
        QTest::newRow("skin file") << QStringLiteral("file") << true;
        QTest::newRow("link to a skin file") << QStringLiteral("link") << true;
        QTest::newRow("folder named o.cjs") << QStringLiteral("folder") << false;
        QTest::newRow("FIFO named o.cjs") << QStringLiteral("fifo") << false;
    }
    void skin() {
        QFETCH(QString, kind);
        QFETCH(bool, applied);
        const QString skinFolder = m_dir->path() + QStringLiteral("/x");
        const QString skinPath = skinFolder + QStringLiteral("/o.cjs");
        const QByteArray sheet = "/* Skin: é */ QPushButton { color: #123456; }";
        QVERIFY(QDir().mkpath(skinFolder));
        if (kind == QLatin1String("file")) {
            QVERIFY(WriteBytes(skinPath, sheet));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(WriteBytes(m_dir->path() + QStringLiteral("/real.css"), sheet));
            QVERIFY(QFile::link(m_dir->path() + QStringLiteral("/real.css"), skinPath));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(skinPath));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(mkfifo(QFile::encodeName(skinPath).constData(), 0600), 0);
        }

        std::unique_ptr<QWidget> window(MakeLookStandIn());
        const QColor buttonColour = window->palette().color(QPalette::Button);
        ApplySkin(window.get(), m_dir->path());

        QCOMPARE(window->styleSheet(), applied ? QString::fromUtf8(sheet) : QString());
        if (!applied) {
            QCOMPARE(window->palette().color(QPalette::Window), buttonColour);
            for (const char *name : {"Frame1", "Frame2"}) {
                auto *frame = window->findChild<QWidget *>(QLatin1String(name));
                QVERIFY(frame->autoFillBackground());
                QCOMPARE(frame->palette().color(QPalette::Window), QColor(Qt::white));
            }
        }
    }

    // A skin file that cannot be taken is a failure of the start-up step, not a silent skip.
    void oversizedSkinIsReported() {
        const QString skinPath = m_dir->path() + QStringLiteral("/x/o.cjs");
        QVERIFY(QDir().mkpath(m_dir->path() + QStringLiteral("/x")));
        QVERIFY(WriteBytes(skinPath, QByteArray(1024 * 1024 + 1, ' ')));
        std::unique_ptr<QWidget> window(MakeLookStandIn());
        QVERIFY_THROWS_EXCEPTION(Failure, ApplySkin(window.get(), m_dir->path()));
        QCOMPARE(window->styleSheet(), QString());
    }

    // Moves through the controls, in order, and the pointer value they leave behind.
    void hover_data() {
        QTest::addColumn<int>("initial");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("expected");
        const int arrow = kDefaultPointer;
        const int hand = kCustomPointer;
        const int hourglass = kHourglassPointer;
        for (const char *button : {"PushButton1", "PushButton2", "PushButton3", "PushButton4",
                                   "PushButton5", "PushButton7"}) {
            QTest::addRow("hand over %s", button)
                << arrow << QStringList{QLatin1String(button)} << hand;
        }
        for (const char *plain : {"background", "Frame1", "Frame2", "Text1"}) {
            QTest::addRow("arrow over %s", plain)
                << arrow << QStringList{QStringLiteral("PushButton4"), QLatin1String(plain)}
                << arrow;
        }
        QTest::newRow("Combo1 keeps the hand")
            << arrow << QStringList{QStringLiteral("PushButton1"), QStringLiteral("Combo1")}
            << hand;
        QTest::newRow("ProgressBar1 keeps the hand")
            << arrow << QStringList{QStringLiteral("PushButton2"), QStringLiteral("ProgressBar1")}
            << hand;
        QTest::newRow("entering Combo1 from outside keeps the hand")
            << hand << QStringList{QStringLiteral("Combo1")} << hand;
        QTest::newRow("frame after Combo1")
            << arrow
            << QStringList{QStringLiteral("PushButton1"), QStringLiteral("Combo1"),
                           QStringLiteral("Frame1")}
            << arrow;
        QTest::newRow("hourglass over a button")
            << hourglass << QStringList{QStringLiteral("PushButton5")} << hourglass;
        QTest::newRow("hourglass over the plain parts")
            << hourglass
            << QStringList{QStringLiteral("background"), QStringLiteral("Frame2"),
                           QStringLiteral("Text1")}
            << hourglass;
    }
    void hover() {
        QFETCH(int, initial);
        QFETCH(QStringList, path);
        QFETCH(int, expected);
        std::unique_ptr<QWidget> window(MakeLookStandIn());
        int pointer = initial;
        HoverFeedback feedback([&] { return pointer; }, [&](int value) { pointer = value; });
        feedback.install(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QWindow *handle = window->windowHandle();
        QTest::mouseMove(handle, QPoint(-20, -20)); // start outside the window
        pointer = initial;
        for (const QString &name : path) {
            QTest::mouseMove(handle, PointOn(window.get(), name));
        }
        QCOMPARE(pointer, expected);
    }

    // The generated pointers: the cursor's hot spot from its file, the icon's at its centre.
    void cursorFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("hotSpot");
        QTest::addColumn<QPoint>("opaquePixel");
        QTest::newRow("hand cursor")
            << QStringLiteral("HAND-M.CUR") << QPoint(12, 1) << QPoint(16, 22);
        QTest::newRow("drag icon")
            << QStringLiteral("drag.ico") << QPoint(16, 16) << QPoint(16, 16);
    }
    void cursorFiles() {
        QFETCH(QString, name);
        QFETCH(QPoint, hotSpot);
        QFETCH(QPoint, opaquePixel);
        const QCursor cursor =
            LoadCursorFile(kProgramDir + QLatin1Char('/') + name, Qt::ForbiddenCursor);
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.hotSpot(), hotSpot);
        const QImage image = cursor.pixmap().toImage();
        QCOMPARE(image.size(), QSize(32, 32));
        QCOMPARE(qAlpha(image.pixel(0, 31)), 0);
        QCOMPARE(qAlpha(image.pixel(opaquePixel)), 255);
    }

    // An old-style 32-bit cursor without alpha: the AND mask gives the transparency.
    void cursorWithoutAlphaUsesMask() {
        QByteArray bytes = ReadFile(kProgramDir + QStringLiteral("/HAND-M.CUR"));
        QCOMPARE(bytes.size(), 22 + 40 + 32 * 32 * 4 + 32 * 4);
        for (int pixel = 0; pixel < 32 * 32; ++pixel) {
            bytes[22 + 40 + pixel * 4 + 3] = 0;
        }
        const QString path = m_dir->path() + QStringLiteral("/old.cur");
        QVERIFY(WriteBytes(path, bytes));
        const QImage image = LoadCursorFile(path).pixmap().toImage();
        QCOMPARE(qAlpha(image.pixel(0, 31)), 0);
        QCOMPARE(qAlpha(image.pixel(16, 22)), 255);
    }

    // Anything but a readable icon or cursor file gives the fallback, and nothing blocks.
    void cursorFallback_data() {
        QTest::addColumn<QString>("kind");
        const QByteArray cursor = ReadFile(kProgramDir + QStringLiteral("/HAND-M.CUR"));
        QVERIFY(!cursor.isEmpty());
        QByteArray farOffset = cursor;
        farOffset[18] = '\x7f'; // image offset far beyond the end
        QByteArray hugeBitmap = cursor;
        hugeBitmap[22 + 4] = '\x7f'; // bitmap width of 32,895 pixels
        QByteArray eightBit = cursor;
        eightBit[22 + 14] = 8;
        const QList<std::pair<const char *, QByteArray>> files = {
            {"empty", QByteArray()},
            {"text", QByteArray("not a cursor at all, just some text\n")},
            {"truncated header", cursor.left(20)},
            {"truncated image", cursor.left(cursor.size() / 2)},
            {"image offset past the end", farOffset},
            {"bitmap wider than its data", hugeBitmap},
            {"8-bit bitmap", eightBit},
            {"broken PNG", QByteArray::fromHex("00000100010020200000010020000e00000016000000") +
                               QByteArray("\x89PNG\r\n\x1a\nbroken")}};
        for (const auto &[rowName, bytes] : files) {
            const QString path = m_fixtures.path() + QLatin1Char('/') + QLatin1String(rowName);
            QVERIFY(WriteBytes(path, bytes));
            QTest::newRow(rowName) << path;
        }
        QTest::newRow("missing") << m_fixtures.path() + QStringLiteral("/missing.cur");
        QTest::newRow("folder") << m_fixtures.path();
        const QString fifo = m_fixtures.path() + QStringLiteral("/fifo.cur");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QTest::newRow("FIFO") << fifo;
    }
    void cursorFallback() {
        QFETCH(QString, kind);
        QCOMPARE(LoadCursorFile(kind, Qt::PointingHandCursor).shape(), Qt::PointingHandCursor);
    }
};

QTEST_MAIN(TestLook)
#include "test_look.moc"
