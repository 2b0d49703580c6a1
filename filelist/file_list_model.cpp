#include "filelist/file_list_model.h"

#include <QMetaObject>

namespace lettrova {

FileListModel::FileListModel(QObject *parent) : QAbstractListModel(parent) {}

// One insertion notice per appended row makes an attached view relayout per row, which turns a
// large drop into seconds of work; the rows are announced together once the adder yields.
void FileListModel::AppendPath(const QString &path) {
    m_paths.append(path);
    if (!m_announceQueued) {
        m_announceQueued = true;
        QMetaObject::invokeMethod(this, &FileListModel::announcePendingRows, Qt::QueuedConnection);
    }
}

void FileListModel::announcePendingRows() {
    m_announceQueued = false;
    if (m_announced >= m_paths.size()) {
        return;
    }
    beginInsertRows(QModelIndex(), static_cast<int>(m_announced),
                    static_cast<int>(m_paths.size() - 1));
    m_announced = m_paths.size();
    endInsertRows();
}

int FileListModel::ItemCount() const {
    return static_cast<int>(m_paths.size());
}

QString FileListModel::ItemPath(int index) const {
    if (index < 1 || index > m_paths.size()) {
        return QString();
    }
    return m_paths.at(index - 1);
}

bool FileListModel::IsPathListed(const QString &path) const {
    return m_paths.contains(path, Qt::CaseSensitive);
}

void FileListModel::RemoveItem(int index) {
    if (index < 1 || index > m_paths.size()) {
        return;
    }
    announcePendingRows();
    beginRemoveRows(QModelIndex(), index - 1, index - 1);
    m_paths.removeAt(index - 1);
    m_announced = m_paths.size();
    endRemoveRows();
}

// A reset rather than a removal notice: views drop everything at once, pending rows included.
void FileListModel::Clear() {
    beginResetModel();
    m_paths.clear();
    m_announced = 0;
    endResetModel();
}

void FileListModel::SwapTexts(int first, int second) {
    if (first < 1 || second < 1 || first > m_paths.size() || second > m_paths.size()) {
        return;
    }
    announcePendingRows();
    m_paths.swapItemsAt(first - 1, second - 1);
    const QModelIndex a = index(first - 1);
    const QModelIndex b = index(second - 1);
    emit dataChanged(a, a, {Qt::DisplayRole});
    emit dataChanged(b, b, {Qt::DisplayRole});
}

int FileListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_announced);
}

QVariant FileListModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return QVariant();
    }
    return m_paths.at(index.row());
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return QStringLiteral("File(s)");
    }
    return QVariant();
}

// Items are only selected: no editing in place, no dragging out.
Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

} // namespace lettrova
