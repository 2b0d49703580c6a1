#include "ui/file_list_view.h"

#include "app/error_report.h"
#include "app/pending_events.h"
#include "app/program_folder.h"
#include "engine/file_system.h"
#include "filelist/dropped_paths.h"
#include "filelist/file_list_model.h"
#include "folders/tree_files.h"
#include "ui/look/cursor_files.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>
#include <QUrl>

namespace lettrova {

namespace {

const QString kListToolTip =
    QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line to right "
                   "and out of window to reveal full names.");

// Used when the window has not given the list a reporter: the failure is at least not lost.
class WarningReporter : public ErrorReporter {
public:
    void reportFailure(const QString &location, const QString &description, int step) override {
        qWarning().noquote() << location << step << description;
    }
};

// Only lists of local files are taken: text, remote addresses and mixed lists are refused.
bool CarriesOnlyLocalFiles(const QMimeData *data) {
    return data != nullptr && data->hasUrls() && AreAllLocalPaths(data->urls());
}

} // namespace

FileListView::FileListView(FileListModel &model, QWidget *parent)
    : QTreeView(parent), m_model(model) {
    setModel(&model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAutoScroll(false); // the reorder scrolls by its own rule

    // Reordering moves texts on mouse moves; the view never starts a drag of its own and never
    // takes part in one except for the intake below.
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setDropIndicatorShown(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true); // the window's pointer reset needs moves without buttons

    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    setColumnWidth(0, kFileColumnPixels);

    // Bold Arial 9, the window's own font, also when the view stands alone.
    QFont listFont(QStringLiteral("Arial"), 9);
    listFont.setBold(true);
    setFont(listFont);
    setToolTip(kListToolTip);
}

void FileListView::setBusyTest(std::function<bool()> isBusy) {
    m_isBusy = std::move(isBusy);
}

void FileListView::setMouseMoveHook(std::function<void()> onMove) {
    m_onMouseMove = std::move(onMove);
}

void FileListView::setErrorReporter(ErrorReporter *reporter) {
    m_reporter = reporter;
}

bool FileListView::isBusy() const {
    return m_isBusy && m_isBusy();
}

void FileListView::clearList() {
    if (isBusy()) {
        return;
    }
    m_model.Clear();
    m_draggedItem = QPersistentModelIndex();
}

void FileListView::removeSelectedItem() {
    if (isBusy() || m_model.ItemCount() == 0) {
        return;
    }
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return;
    }
    m_model.RemoveItem(selected.first().row() + 1);
}

bool FileListView::isDragging() const {
    return m_isDragging;
}

int FileListView::draggedItem() const {
    return m_draggedItem.isValid() ? m_draggedItem.row() + 1 : 0;
}

void FileListView::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Delete) {
        removeSelectedItem();
        event->accept();
    } else {
        QTreeView::keyPressEvent(event);
    }
    // The view's own scrolling is off (the reorder scrolls by its own rule), so the keyboard
    // would otherwise move the current item out of sight, and Delete would remove an item the
    // user cannot see.
    if (currentIndex().isValid()) {
        scrollTo(currentIndex(), EnsureVisible);
    }
}

void FileListView::mousePressEvent(QMouseEvent *event) {
    m_isDragging = true;
    QTreeView::mousePressEvent(event); // selects the item under the pointer
    const QModelIndex pressed = indexAt(event->position().toPoint());
    if (pressed.isValid()) {
        viewport()->setCursor(LoadCursorFile(ProgramFolder() + QStringLiteral("/drag.ico")));
        m_draggedItem = pressed;
    }
}

void FileListView::mouseMoveEvent(QMouseEvent *event) {
    if (m_onMouseMove) {
        m_onMouseMove();
    }
    if (!m_isDragging) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // While dragging, the base class must not move the selection by itself: only an exchange
    // selects another item.
    moveDraggedItemOver(event->position().toPoint());
}

// The dragged path travels by exchanging texts with the item under the pointer; rows jumped
// over keep their texts.
void FileListView::moveDraggedItemOver(const QPoint &position) {
    const QModelIndex hover = indexAt(position);
    if (!hover.isValid() || !m_draggedItem.isValid()) {
        return;
    }
    const int hoverItem = hover.row() + 1;
    const int draggedRow = m_draggedItem.row() + 1;
    if (m_model.ItemPath(hoverItem) == m_model.ItemPath(draggedRow)) {
        return;
    }
    m_model.SwapTexts(draggedRow, hoverItem);
    setCurrentIndex(hover);
    m_draggedItem = hover;

    // Near the list's own top or bottom edge (its outer thirds), the neighbour beyond the
    // hover item is scrolled into view so the drag can go on past the visible rows.
    const int band = viewport()->height() / 3;
    if (position.y() < band && hover.row() > 0) {
        scrollTo(m_model.index(hover.row() - 1), EnsureVisible);
    } else if (position.y() >= viewport()->height() - band &&
               hover.row() + 1 < m_model.rowCount()) {
        scrollTo(m_model.index(hover.row() + 1), EnsureVisible);
    }
}

void FileListView::mouseReleaseEvent(QMouseEvent *event) {
    m_isDragging = false;
    viewport()->setCursor(Qt::ArrowCursor);
    QTreeView::mouseReleaseEvent(event);
}

// Where the double-click lands is not used: the selected item goes.
void FileListView::mouseDoubleClickEvent(QMouseEvent *event) {
    removeSelectedItem();
    event->accept();
}

// Entering the list and moving over it are answered alike.
void FileListView::dragEnterEvent(QDragEnterEvent *event) {
    dragMoveEvent(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent *event) {
    if (CarriesOnlyLocalFiles(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FileListView::dragLeaveEvent(QDragLeaveEvent *event) {
    event->accept();
}

void FileListView::dropEvent(QDropEvent *event) {
    if (!CarriesOnlyLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    for (const QUrl &url : event->mimeData()->urls()) {
        // A folder's scan lets events run; once the window was closed there, the rest of the
        // drop is dropped too.
        if (ProgramEndRequested()) {
            return;
        }
        QString path = DroppedLocalPath(url).value_or(QString());
        if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
            path.chop(1);
        }
        appendDroppedPath(path);
    }
}

void FileListView::appendDroppedPath(const QString &path) {
    if (!IsFolder(path)) {
        m_model.AppendPath(path); // exactly as dropped, whether or not it exists
        return;
    }
    WarningReporter fallback;
    ErrorReporter &reporter = m_reporter != nullptr ? *m_reporter : fallback;
    // A failure must not escape the event handler; the rest of the drop still counts.
    try {
        AppendTreeFiles(path, QStringLiteral("*.*"), reporter,
                        [this](const QString &file) { m_model.AppendPath(file); });
    } catch (...) {
        reporter.reportFailure(location::kFolderScan,
                               DescribeCurrentException(std::current_exception()), 0);
    }
}

// The list's own tip shows over every part of it, items included.
bool FileListView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), toolTip(), viewport());
        return true;
    }
    return QTreeView::viewportEvent(event);
}

} // namespace lettrova
