#include "batch/batch_run.h"
#include "batch/path_names.h"
#include "engine/content_conversion.h"
#include "engine/native_names.h"
#include "filelist/file_list_model.h"
#include "test_files.h"
#include "ui/file_list_view.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lettrova;

namespace {

enum class Trigger { DeleteKey, ShiftDeleteKey, BackspaceKey, DoubleClick };

QStringList Items(const FileListModel &model) {
    QStringList items;
    for (int i = 1; i <= model.ItemCount(); ++i) {
        items << model.ItemPath(i);
    }
    return items;
}

using lettrova::testing::WriteBytes;

} // namespace

Q_DECLARE_METATYPE(Trigger)

// Drives a shown list offscreen with the events the window system would send.
class TestFileListView : public QObject {
    Q_OBJECT
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<FileListView> m_view;
    bool m_busy = false;
    int m_mouseMoves = 0;

    QWidget *viewport() const { return m_view->viewport(); }

    void fill(const QStringList &paths) {
        for (const QString &path : paths) {
            m_model->AppendPath(path);
        }
        QCoreApplication::processEvents(); // the view learns of the rows
    }

    QPoint rowCenter(int item) const { // 1-based
        return m_view->visualRect(m_model->index(item - 1)).center();
    }

    void selectItem(int item) {
        m_view->selectionModel()->select(m_model->index(item - 1),
                                         QItemSelectionModel::ClearAndSelect);
    }

    int selectedItem() const {
        const QModelIndexList rows = m_view->selectionModel()->selectedRows();
        return rows.isEmpty() ? 0 : rows.first().row() + 1;
    }

    void sendMouse(QEvent::Type type, const QPoint &position, Qt::MouseButton button,
                   Qt::MouseButtons buttons) {
        QMouseEvent event(type, position, viewport()->mapToGlobal(position), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &event);
    }
    void press(const QPoint &at) {
        sendMouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    }
    void moveWithButton(const QPoint &to) {
        sendMouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    }
    void release(const QPoint &at) {
        sendMouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    // Enter, move and drop, as a drag from another program delivers them. Returns whether the
    // list accepted the drag when it entered.
    bool drop(QMimeData &data) {
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &move);
        if (enter.isAccepted() != move.isAccepted()) {
            qWarning("drag enter and drag move disagree");
            return false;
        }
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &dropped);
        QCoreApplication::processEvents();
        return enter.isAccepted();
    }
    bool dropUrls(const QList<QUrl> &urls) {
        QMimeData data;
        data.setUrls(urls);
        return drop(data);
    }
    static QList<QUrl> LocalUrls(const QStringList &paths) {
        QList<QUrl> urls;
        for (const QString &path : paths) {
            urls << QUrl::fromLocalFile(path);
        }
        return urls;
    }

private slots:
    void init() {
        m_busy = false;
        m_mouseMoves = 0;
        m_model = std::make_unique<FileListModel>();
        m_view = std::make_unique<FileListView>(*m_model);
        m_view->setBusyTest([this] { return m_busy; });
        m_view->setMouseMoveHook([this] { ++m_mouseMoves; });
        m_view->resize(520, 169);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void cleanup() {
        m_view.reset();
        m_model.reset();
    }

    void lookOfTheList() {
        QCOMPARE(m_view->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("File(s)"));
        QCOMPARE(m_view->columnWidth(0), 467);
        QCOMPARE(m_view->header()->sectionResizeMode(0), QHeaderView::Interactive);
        QVERIFY(!m_view->header()->sectionsClickable());
        QVERIFY(!m_view->isSortingEnabled());
        QVERIFY(!m_view->rootIsDecorated());
        QVERIFY(m_view->uniformRowHeights());
        QCOMPARE(m_view->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(m_view->font().family(), QStringLiteral("Arial"));
        QCOMPARE(m_view->font().pointSize(), 9);
        QVERIFY(m_view->font().bold());
        QCOMPARE(m_view->toolTip(),
                 QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                                "line to right and out of window to reveal full names."));
        QVERIFY(!m_view->dragEnabled());
        QVERIFY(viewport()->acceptDrops());
    }

    // A column wider than the list is reached with the horizontal scroll bar.
    void wideColumnScrollsHorizontally() {
        fill({QStringLiteral("/t/") + QString(300, QLatin1Char('n'))});
        m_view->setColumnWidth(0, 2000);
        QCoreApplication::processEvents();
        QVERIFY(m_view->horizontalScrollBar()->maximum() > 0);
    }

    void removal_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("selected"); // 0: none
        QTest::addColumn<bool>("busy");
        QTest::addColumn<Trigger>("trigger");
        QTest::addColumn<QStringList>("expected");

        const QStringList abc{"/t/a", "/t/b", "/t/c"};
        const QStringList ac{"/t/a", "/t/c"};
        for (const Trigger trigger : {Trigger::DeleteKey, Trigger::DoubleClick}) {
            const char *name = trigger == Trigger::DeleteKey ? "Delete" : "double-click";
            QTest::addRow("%s, empty list", name)
                << QStringList{} << 0 << false << trigger << QStringList{};
            QTest::addRow("%s, nothing selected", name) << abc << 0 << false << trigger << abc;
            QTest::addRow("%s, busy", name) << abc << 2 << true << trigger << abc;
            QTest::addRow("%s, middle", name) << abc << 2 << false << trigger << ac;
            QTest::addRow("%s, last", name)
                << abc << 3 << false << trigger << QStringList{"/t/a", "/t/b"};
            QTest::addRow("%s, only item", name)
                << QStringList{"/t/a"} << 1 << false << trigger << QStringList{};
            QTest::addRow("%s, first of two equal", name)
                << QStringList{"/t/a", "/t/a"} << 1 << false << trigger << QStringList{"/t/a"};
        }
        QTest::newRow("Shift+Delete") << abc << 2 << false << Trigger::ShiftDeleteKey << ac;
        QTest::newRow("Backspace does nothing")
            << abc << 2 << false << Trigger::BackspaceKey << abc;
    }
    void removal() {
        QFETCH(QStringList, items);
        QFETCH(int, selected);
        QFETCH(bool, busy);
        QFETCH(Trigger, trigger);
        QFETCH(QStringList, expected);

        fill(items);
        if (selected > 0) {
            selectItem(selected);
        }
        m_busy = busy;
        switch (trigger) {
        case Trigger::DeleteKey:
            QTest::keyClick(m_view.get(), Qt::Key_Delete);
            break;
        case Trigger::ShiftDeleteKey:
            QTest::keyClick(m_view.get(), Qt::Key_Delete, Qt::ShiftModifier);
            break;
        case Trigger::BackspaceKey:
            QTest::keyClick(m_view.get(), Qt::Key_Backspace);
            break;
        case Trigger::DoubleClick: {
            // Where the double-click lands does not matter: the selected item goes.
            const QPoint elsewhere =
                items.size() > 1 && selected == 1 ? rowCenter(2) : QPoint(5, 150);
            sendMouse(QEvent::MouseButtonDblClick, elsewhere, Qt::LeftButton, Qt::LeftButton);
            break;
        }
        }
        QCOMPARE(Items(*m_model), expected);
    }

    // Keys that move the current item scroll the list so that it stays in sight, so Delete
    // never removes an item the user cannot see.
    void keyboardKeepsCurrentItemVisible_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("current"); // 1-based, after the keys
        QTest::newRow("Down past the last visible row") << QList<int>(30, Qt::Key_Down) << 31;
        QTest::newRow("End") << QList<int>{Qt::Key_End} << 100;
        QTest::newRow("PageDown twice") << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown} << 0;
        QTest::newRow("End, then Home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 1;
        QTest::newRow("End, then Up") << QList<int>{Qt::Key_End, Qt::Key_Up} << 99;
        QTest::newRow("End, then Delete") << QList<int>{Qt::Key_End, Qt::Key_Delete} << 99;
    }
    void keyboardKeepsCurrentItemVisible() {
        QFETCH(QList<int>, keys);
        QFETCH(int, current);
        QStringList items;
        for (int i = 1; i <= 100; ++i) {
            items << QStringLiteral("/t/%1").arg(i);
        }
        fill(items);
        m_view->setFocus();
        m_view->setCurrentIndex(m_model->index(0));
        for (const int key : keys) {
            QTest::keyClick(m_view.get(), Qt::Key(key));
            const QRect shown = m_view->visualRect(m_view->currentIndex());
            QVERIFY2(viewport()->rect().contains(shown), qPrintable(QString::number(key)));
        }
        if (current > 0) {
            QCOMPARE(m_view->currentIndex().row() + 1, current);
        } else {
            QVERIFY(m_view->currentIndex().row() > 10); // somewhere further down
        }
        QCOMPARE(selectedItem(), m_view->currentIndex().row() + 1);
    }

    // The dragged item follows its path when rows above it go, and is none once it is removed.
    void removalUpdatesDraggedItem_data() {
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("draggedAfter");
        QTest::newRow("above") << 1 << 1;
        QTest::newRow("itself") << 2 << 0;
        QTest::newRow("below") << 3 << 2;
    }
    void removalUpdatesDraggedItem() {
        QFETCH(int, removed);
        QFETCH(int, draggedAfter);
        fill({"/t/a", "/t/b", "/t/c"});
        press(rowCenter(2));
        release(rowCenter(2));
        QCOMPARE(m_view->draggedItem(), 2);
        selectItem(removed);
        m_view->removeSelectedItem();
        QCOMPARE(m_view->draggedItem(), draggedAfter);
    }

    void clearList_data() {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("busy") << true << QStringList{"/t/a", "/t/b"};
        QTest::newRow("not busy") << false << QStringList{};
    }
    void clearList() {
        QFETCH(bool, busy);
        QFETCH(QStringList, expected);
        fill({"/t/a", "/t/b"});
        press(rowCenter(2)); // dragging, item 2 dragged
        m_busy = busy;
        m_view->clearList();
        QCOMPARE(Items(*m_model), expected);
        QCOMPARE(m_view->draggedItem(), busy ? 2 : 0);
        QVERIFY(m_view->isDragging()); // clearing leaves the drag state alone
        QCOMPARE(m_view->model()->rowCount(), expected.size());
    }

    void clearEmptyListAndAppendAgain() {
        m_view->clearList();
        QCOMPARE(m_model->ItemCount(), 0);
        fill({"/t/a"});
        QCOMPARE(m_view->model()->rowCount(), 1);
    }

    void reorder_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QList<int>>("movesOver"); // items under the pointer, one move each
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("draggedAfter");

        const QStringList abc{"/t/a", "/t/b", "/t/c"};
        QTest::newRow("first over third in one jump")
            << abc << 1 << QList<int>{3} << QStringList{"/t/c", "/t/b", "/t/a"} << 3;
        QTest::newRow("first down row by row")
            << abc << 1 << QList<int>{2, 3} << QStringList{"/t/b", "/t/c", "/t/a"} << 3;
        QTest::newRow("last up row by row")
            << abc << 3 << QList<int>{2, 1} << QStringList{"/t/c", "/t/a", "/t/b"} << 1;
        QTest::newRow("down and back") << abc << 1 << QList<int>{2, 1} << abc << 1;
        QTest::newRow("over itself") << abc << 2 << QList<int>{2} << abc << 2;
        QTest::newRow("over an item with the same text")
            << QStringList{"/t/a", "/t/a", "/t/b"} << 1 << QList<int>{2}
            << QStringList{"/t/a", "/t/a", "/t/b"} << 1;
        QTest::newRow("past the same text onto another")
            << QStringList{"/t/a", "/t/a", "/t/b"} << 1 << QList<int>{2, 3}
            << QStringList{"/t/b", "/t/a", "/t/a"} << 3;
        QTest::newRow("below the last row") << abc << 2 << QList<int>{0} << abc << 2;
    }
    void reorder() {
        QFETCH(QStringList, items);
        QFETCH(int, pressed);
        QFETCH(QList<int>, movesOver);
        QFETCH(QStringList, expected);
        QFETCH(int, draggedAfter);

        fill(items);
        press(rowCenter(pressed));
        QVERIFY(m_view->isDragging());
        QCOMPARE(m_view->draggedItem(), pressed);
        for (const int item : movesOver) {
            moveWithButton(item == 0 ? QPoint(20, viewport()->height() - 2) : rowCenter(item));
        }
        QCOMPARE(Items(*m_model), expected);
        QCOMPARE(m_view->draggedItem(), draggedAfter);
        QCOMPARE(selectedItem(), draggedAfter);
        release(rowCenter(draggedAfter));
        QVERIFY(!m_view->isDragging());
        QCOMPARE(viewport()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(m_mouseMoves, movesOver.size());
    }

    // While an item is dragged the list shows the drag pointer read from beside the program;
    // the release brings the arrow back. The image is drawn here when the build put none there.
    void dragPointerWhileDraggingAnItem() {
        const QString iconPath = QCoreApplication::applicationDirPath() + "/drag.ico";
        const bool drawnHere = !QFile::exists(iconPath);
        const auto removeDrawn = qScopeGuard([&] {
            if (drawnHere) {
                QFile::remove(iconPath);
            }
        });
        if (drawnHere) {
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(Qt::darkBlue);
            QVERIFY(image.save(iconPath, "ICO"));
        }
        fill({"/t/a", "/t/b"});
        press(rowCenter(1));
        QCOMPARE(viewport()->cursor().shape(), Qt::BitmapCursor);
        moveWithButton(rowCenter(2));
        release(rowCenter(2));
        QCOMPARE(viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    // After the release a move over another item exchanges nothing, though the dragged item
    // is still known; a press on no item starts a drag state but names no item.
    void noExchangeWithoutDragging() {
        fill({"/t/a", "/t/b", "/t/c"});
        press(rowCenter(1));
        release(rowCenter(1));
        sendMouse(QEvent::MouseMove, rowCenter(3), Qt::NoButton, Qt::NoButton);
        QCOMPARE(Items(*m_model), (QStringList{"/t/a", "/t/b", "/t/c"}));
        QCOMPARE(m_mouseMoves, 1); // the window's pointer reset runs without a button too

        m_model->Clear();
        fill({"/t/a", "/t/b"});
        press(QPoint(20, viewport()->height() - 2));
        QVERIFY(m_view->isDragging());
        QCOMPARE(m_view->draggedItem(), 0);
        moveWithButton(rowCenter(1));
        moveWithButton(rowCenter(2));
        QCOMPARE(Items(*m_model), (QStringList{"/t/a", "/t/b"}));
    }

    // Near the list's own bottom edge the row below the hover item scrolls into view, near the
    // top edge the row above; in the middle nothing scrolls. Wherever the window stands.
    void edgeScrolling_data() {
        QTest::addColumn<QPoint>("windowPosition");
        QTest::newRow("window at the top left") << QPoint(0, 0);
        QTest::newRow("window far down") << QPoint(300, 700);
    }
    void edgeScrolling() {
        QFETCH(QPoint, windowPosition);
        m_view->move(windowPosition);
        QStringList items;
        for (int i = 1; i <= 40; ++i) {
            items << QStringLiteral("/t/%1").arg(i);
        }
        fill(items);
        QScrollBar *bar = m_view->verticalScrollBar();
        QCOMPARE(bar->value(), 0);

        const int lastVisible = m_view->indexAt(QPoint(5, viewport()->height() - 3)).row() + 1;
        QVERIFY(lastVisible > 3);
        press(rowCenter(lastVisible - 1));
        moveWithButton(rowCenter(lastVisible));
        QCOMPARE(m_model->ItemPath(lastVisible), QStringLiteral("/t/%1").arg(lastVisible - 1));
        QVERIFY(viewport()->rect().contains(m_view->visualRect(m_model->index(lastVisible))));
        QVERIFY(bar->value() > 0);

        // The middle band exchanges without scrolling.
        const int before = bar->value();
        const int middle = m_view->indexAt(QPoint(5, viewport()->height() / 2)).row() + 1;
        moveWithButton(rowCenter(middle));
        QCOMPARE(m_view->draggedItem(), middle);
        QCOMPARE(bar->value(), before);

        // Up at the top edge: the row above the hover item comes into view.
        const int firstVisible = m_view->indexAt(QPoint(5, 2)).row() + 1;
        QVERIFY(firstVisible > 1);
        moveWithButton(rowCenter(firstVisible));
        QVERIFY(viewport()->rect().contains(m_view->visualRect(m_model->index(firstVisible - 2))));
        QVERIFY(bar->value() < before);
        release(rowCenter(firstVisible));
    }

    // Files come in drop order, exactly as dropped: missing paths and paths already listed too.
    void dropFiles() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString b = dir.filePath("b.txt");
        const QString a = dir.filePath("a.txt");
        const QString missing = dir.filePath("gone/never.txt");
        const QString tilde = dir.filePath("~keep.txt");
        QVERIFY(WriteBytes(a) && WriteBytes(b) && WriteBytes(tilde));
        fill({a});
        QVERIFY(dropUrls(LocalUrls({b, a, missing, tilde})));
        QCOMPARE(Items(*m_model), (QStringList{a, b, a, missing, tilde}));
    }

    // A dropped folder adds its own files, then those of its sub-folders; "~" names and
    // ordinary dot-files are left out. One file per folder keeps the order independent of the
    // directory's listing order.
    void dropFolder_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("plain") << "plain";
        QTest::newRow("trailing slash") << "slash";
        QTest::newRow("link to the folder") << "link";
    }
    void dropFolder() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString top = dir.filePath("top");
        QVERIFY(QDir().mkpath(top + "/sub/deeper"));
        QVERIFY(WriteBytes(top + "/a.txt"));
        QVERIFY(WriteBytes(top + "/~report.txt"));
        QVERIFY(WriteBytes(top + "/.hidden"));
        QVERIFY(WriteBytes(top + "/sub/deeper/c.txt"));
        QVERIFY(WriteBytes(top + "/sub/b.txt"));

        QString dropped = top;
        if (how == "link") {
            dropped = dir.filePath("link");
            QVERIFY(QFile::link(top, dropped));
        }
        QUrl url = QUrl::fromLocalFile(dropped);
        if (how == "slash") {
            url = QUrl::fromLocalFile(dropped + "/");
        }
        const QString file = dir.filePath("after.txt");
        QVERIFY(WriteBytes(file));
        QVERIFY(dropUrls({url, QUrl::fromLocalFile(file)}));
        QCOMPARE(Items(*m_model), (QStringList{dropped + "/a.txt", dropped + "/sub/b.txt",
                                               dropped + "/sub/deeper/c.txt", file}));
    }

    // A dropped tree holding a FIFO, links to devices, link loops and a dangling link: the
    // scan ends, skips them all, lists each real file once, and never opens a device or FIFO.
    void dropTreeWithSpecialEntries() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString top = dir.filePath("top");
        QVERIFY(QDir().mkpath(top + "/sub"));
        QVERIFY(WriteBytes(top + "/a.txt"));
        QVERIFY(WriteBytes(top + "/sub/b.txt"));
        QCOMPARE(::mkfifo(QFile::encodeName(top + "/fifo").constData(), 0600), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(top + "/sub/fifo2").constData(), 0600), 0);
        QVERIFY(QFile::link("/dev/zero", top + "/zero"));
        QVERIFY(QFile::link("/dev/tty", top + "/sub/tty"));
        QVERIFY(QFile::link(top + "/fifo", top + "/to-fifo"));
        QVERIFY(QFile::link(".", top + "/loop"));
        QVERIFY(QFile::link("..", top + "/sub/up"));
        QVERIFY(QFile::link(top, top + "/sub/top-again"));
        QVERIFY(QFile::link("self", top + "/self"));
        QVERIFY(QFile::link("nowhere", top + "/dangling"));

        QVERIFY(dropUrls(LocalUrls({top})));
        QCOMPARE(Items(*m_model), (QStringList{top + "/a.txt", top + "/sub/b.txt"}));
    }

    void emptyFolderAddsNothing() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath("empty/inner")));
        QVERIFY(dropUrls(LocalUrls({dir.filePath("empty")})));
        QCOMPARE(m_model->ItemCount(), 0);
    }

    // A local address may name the host "localhost"; its escapes give the name's bytes exactly,
    // also bytes that are not UTF-8, and the engine then opens and writes that very file.
    void dropAddresses_data() {
        QTest::addColumn<QString>("address"); // "@" stands for the folder, escaped
        QTest::addColumn<QByteArray>("name"); // the file's name as bytes
        QTest::newRow("no host") << "file://@/a.txt" << QByteArray("a.txt");
        QTest::newRow("localhost") << "file://localhost@/a.txt" << QByteArray("a.txt");
        QTest::newRow("LocalHost") << "file://LocalHost@/a.txt" << QByteArray("a.txt");
        QTest::newRow("escaped UTF-8")
            << "file://@/caf%C3%A9%7C%20x.txt" << QByteArray("caf\xc3\xa9| x.txt");
        QTest::newRow("escaped byte that is not UTF-8")
            << "file://localhost@/caf%E9.txt" << QByteArray("caf\xe9.txt");
        QTest::newRow("cut UTF-8 sequence")
            << "file://@/%C3x%FF.txt" << QByteArray("\xc3x\xff.txt");
    }
    void dropAddresses() {
        QFETCH(QString, address);
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray file = folder + '/' + name;
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "abc", 3), 3);
        ::close(fd);
        // A name of the same text with U+FFFD must never be the one that is taken.
        const QByteArray decoy = folder + '/' + QString::fromUtf8(name).toUtf8();
        if (decoy != file) {
            QFile decoyFile(QFile::decodeName(decoy));
            QVERIFY(decoyFile.open(QIODevice::WriteOnly));
        }

        address.replace("@", QString::fromLatin1(folder.toPercentEncoding("/")));
        QVERIFY(dropUrls({QUrl(address, QUrl::StrictMode)}));
        QCOMPARE(m_model->ItemCount(), 1);
        const QString item = m_model->ItemPath(1);
        QCOMPARE(native::PathBytes(item), file);

        QVERIFY(QDir().mkpath(dir.filePath("out")));
        const QString output = dir.filePath("out") + QLatin1Char('/') + FileNameOfPath(item);
        ConvertFile(CaseMode::Upper, item, output);
        struct stat status {};
        QCOMPARE(::stat((folder + "/out/" + name).constData(), &status), 0);
        QCOMPARE(status.st_size, 5); // "ABC" and CR LF
    }

    void refusedDrops_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::newRow("plain text") << "/tmp/a.txt" << QList<QUrl>{};
        QTest::newRow("remote address") << "" << QList<QUrl>{QUrl("https://example.org/a.txt")};
        QTest::newRow("local and remote")
            << "" << QList<QUrl>{QUrl::fromLocalFile("/tmp/a.txt"), QUrl("ftp://host/b.txt")};
        QTest::newRow("empty url list") << "" << QList<QUrl>{QUrl()};
        QTest::newRow("file on another host") << "" << QList<QUrl>{QUrl("file://server/tmp/a.txt")};
        QTest::newRow("local file and one on another host")
            << "" << QList<QUrl>{QUrl("file://localhost/tmp/a.txt"), QUrl("file://server/b")};
    }
    void refusedDrops() {
        QFETCH(QString, text);
        QFETCH(QList<QUrl>, urls);
        fill({"/t/a"});
        QMimeData data;
        if (!text.isEmpty()) {
            data.setText(text);
        }
        if (!urls.isEmpty()) {
            data.setUrls(urls);
        }
        QVERIFY(!drop(data));
        QCOMPARE(Items(*m_model), QStringList{"/t/a"});
    }
};

QTEST_MAIN(TestFileListView)
#include "test_file_list_view.moc"
