#include "filelist/file_list_model.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace lettrova;

namespace {

QStringList Items(const FileListModel &model) {
    QStringList items;
    for (int i = 1; i <= model.ItemCount(); ++i) {
        items << model.ItemPath(i);
    }
    return items;
}

// What an attached view sees: the announced rows only.
QStringList ShownRows(const FileListModel &model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        rows << model.data(model.index(row)).toString();
    }
    return rows;
}

void Fill(FileListModel &model, const QStringList &paths) {
    for (const QString &path : paths) {
        model.AppendPath(path);
    }
}

enum class Operation { None, Remove, Swap, Clear };

} // namespace

Q_DECLARE_METATYPE(Operation)

class TestFileListModel : public QObject {
    Q_OBJECT

private slots:
    void operations_data() {
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QStringList>("expected");

        const QStringList abc{"/t/a.txt", "/t/b.txt", "/t/c.txt"};
        QTest::newRow("duplicates kept") << QStringList{"/t/a", "/t/a", "/t/a"} << Operation::None
                                         << 0 << 0 << QStringList{"/t/a", "/t/a", "/t/a"};
        QTest::newRow("empty path kept")
            << QStringList{"", "/t/a"} << Operation::None << 0 << 0 << QStringList{"", "/t/a"};
        QTest::newRow("remove first")
            << abc << Operation::Remove << 1 << 0 << QStringList{"/t/b.txt", "/t/c.txt"};
        QTest::newRow("remove middle")
            << abc << Operation::Remove << 2 << 0 << QStringList{"/t/a.txt", "/t/c.txt"};
        QTest::newRow("remove last")
            << abc << Operation::Remove << 3 << 0 << QStringList{"/t/a.txt", "/t/b.txt"};
        QTest::newRow("remove only")
            << QStringList{"/t/a"} << Operation::Remove << 1 << 0 << QStringList{};
        QTest::newRow("remove 0 ignored") << abc << Operation::Remove << 0 << 0 << abc;
        QTest::newRow("remove past end ignored") << abc << Operation::Remove << 4 << 0 << abc;
        QTest::newRow("clear") << abc << Operation::Clear << 0 << 0 << QStringList{};
        QTest::newRow("clear empty")
            << QStringList{} << Operation::Clear << 0 << 0 << QStringList{};
        QTest::newRow("swap ends")
            << abc << Operation::Swap << 1 << 3 << QStringList{"/t/c.txt", "/t/b.txt", "/t/a.txt"};
        QTest::newRow("swap neighbours")
            << abc << Operation::Swap << 3 << 2 << QStringList{"/t/a.txt", "/t/c.txt", "/t/b.txt"};
        QTest::newRow("swap with itself") << abc << Operation::Swap << 2 << 2 << abc;
        QTest::newRow("swap out of range ignored") << abc << Operation::Swap << 1 << 4 << abc;
    }

    // Each operation runs once right after the appends (rows still pending) and once after the
    // rows were announced; the items and what a view sees must agree either way.
    void operations() {
        QFETCH(QStringList, initial);
        QFETCH(Operation, operation);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QStringList, expected);

        for (const bool announcedFirst : {false, true}) {
            FileListModel model;
            QAbstractItemModelTester tester(&model,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            Fill(model, initial);
            if (announcedFirst) {
                QCoreApplication::processEvents();
            }
            switch (operation) {
            case Operation::None:
                break;
            case Operation::Remove:
                model.RemoveItem(first);
                break;
            case Operation::Swap:
                model.SwapTexts(first, second);
                break;
            case Operation::Clear:
                model.Clear();
                break;
            }
            QCOMPARE(Items(model), expected);
            QCOMPARE(model.ItemCount(), expected.size());
            QCoreApplication::processEvents();
            QCOMPARE(ShownRows(model), expected);
        }
    }

    void itemPathOutOfRangeIsEmpty_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("0") << 0;
        QTest::newRow("-1") << -1;
        QTest::newRow("count + 1") << 3;
    }
    void itemPathOutOfRangeIsEmpty() {
        QFETCH(int, index);
        FileListModel model;
        Fill(model, {"/t/a", "/t/b"});
        QCOMPARE(model.ItemPath(index), QString());
    }

    void isPathListed_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("listed");
        const QStringList items{"/t/Report.txt", "/t/a b.txt", "/t/Report.txt"};
        QTest::newRow("exact") << items << "/t/Report.txt" << true;
        QTest::newRow("listed twice, after the first") << items << "/t/a b.txt" << true;
        QTest::newRow("other letter case") << items << "/t/report.txt" << false;
        QTest::newRow("prefix") << items << "/t/Report" << false;
        QTest::newRow("trailing blank") << items << "/t/a b.txt " << false;
        QTest::newRow("empty list") << QStringList{} << "/t/Report.txt" << false;
        QTest::newRow("empty path, empty list") << QStringList{} << "" << false;
        QTest::newRow("empty path listed") << QStringList{"/t/a", ""} << "" << true;
    }
    void isPathListed() {
        QFETCH(QStringList, items);
        QFETCH(QString, path);
        QFETCH(bool, listed);
        FileListModel model;
        Fill(model, items);
        QCOMPARE(model.IsPathListed(path), listed); // pending rows count
        QCoreApplication::processEvents();
        QCOMPARE(model.IsPathListed(path), listed);
    }

    // Appends reach views in one notice at the next event turn; every item is readable at once.
    void appendsAreAnnouncedTogetherAtTheNextEventTurn() {
        FileListModel model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        Fill(model, {"/t/a", "/t/b", "/t/c"});
        QCOMPARE(model.ItemCount(), 3);
        QCOMPARE(model.ItemPath(3), QStringLiteral("/t/c"));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(inserted.count(), 0);

        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 2);

        model.AppendPath("/t/d");
        QCoreApplication::processEvents();
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.at(1).at(1).toInt(), 3);
        QCOMPARE(inserted.at(1).at(2).toInt(), 3);
    }

    // A removal right after appends first announces them, so the removal notice names a row
    // that views already know.
    void pendingRowsAreAnnouncedBeforeRemoval() {
        FileListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        Fill(model, {"/t/a", "/t/b", "/t/c"});
        model.RemoveItem(3);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 2);
        QCOMPARE(model.rowCount(), 2);
        QCoreApplication::processEvents(); // the queued announcement finds nothing left to do
        QCOMPARE(inserted.count(), 1);
    }

    void headerAndFlags() {
        FileListModel model;
        model.AppendPath("/t/a");
        QCoreApplication::processEvents();
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("File(s)"));
        const Qt::ItemFlags flags = model.flags(model.index(0));
        QVERIFY(flags.testFlag(Qt::ItemIsSelectable));
        QVERIFY(!flags.testFlag(Qt::ItemIsEditable));
        QVERIFY(!flags.testFlag(Qt::ItemIsDragEnabled));
        QVERIFY(!flags.testFlag(Qt::ItemIsDropEnabled));
    }

    // The sample loader sees the model through the adders' interface.
    void servesAsPathList() {
        FileListModel model;
        PathList &list = model;
        list.AppendPath("/t/a");
        QCOMPARE(list.ItemCount(), 1);
        QCOMPARE(list.ItemPath(1), QStringLiteral("/t/a"));
        QVERIFY(list.IsPathListed("/t/a"));
    }
};

QTEST_GUILESS_MAIN(TestFileListModel)
#include "test_file_list_model.moc"
