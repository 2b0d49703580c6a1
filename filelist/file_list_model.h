#pragma once

#include "filelist/path_list.h"

#include <QAbstractListModel>
#include <QStringList>

namespace lettrova {

// The file list's items: one text each, the path its adder supplied. Duplicates are allowed.
// Built for 100,000 items: appends are cheap and the view is told about them in batches.
class FileListModel : public QAbstractListModel, public PathList {
    Q_OBJECT
public:
    explicit FileListModel(QObject *parent = nullptr);

    void AppendPath(const QString &path) override;
    int ItemCount() const override;
    QString ItemPath(int index) const override; // 1-based
    bool IsPathListed(const QString &path) const override;

    void RemoveItem(int index); // 1-based; later items move up
    void Clear();
    void SwapTexts(int first, int second); // 1-based; the rows stay, their texts change places

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Tells attached views about every appended row they have not heard of yet. Runs by itself
    // at the next event turn after an append and before any removal, exchange or clearing.
    void announcePendingRows();

private:
    QStringList m_paths;     // every item, the ones not yet announced included
    qsizetype m_announced{}; // rows that attached views know of
    bool m_announceQueued{};
};

} // namespace lettrova
