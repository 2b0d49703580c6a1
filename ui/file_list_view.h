#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>

namespace lettrova {

class ErrorReporter;
class FileListModel;

// The width of the list's one column: 7000 twips in pixels, rounded.
inline constexpr int kFileColumnPixels = (7000 + 7) / 15;

// `ListView1`: one column "File(s)", Delete and double-click removal (refused while busy),
// reorder by dragging an item over others, and intake of files and folders dropped from other
// programs (folders expanded with the folder scan).
class FileListView : public QTreeView {
    Q_OBJECT
public:
    FileListView(FileListModel &model, QWidget *parent = nullptr);

    // True while the window shows the hourglass; removal and clearing then do nothing.
    void setBusyTest(std::function<bool()> isBusy);
    // Called on every mouse move over the list (the window resets its own pointer there).
    void setMouseMoveHook(std::function<void()> onMove);
    // Receives failures of the folder scan during a drop.
    void setErrorReporter(ErrorReporter *reporter);

    // "Clear List": removes every item unless busy.
    void clearList();
    // Removes the selected item unless busy or nothing is selected.
    void removeSelectedItem();

    bool isDragging() const;
    int draggedItem() const; // 1-based position, 0 for none

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    bool isBusy() const;
    void moveDraggedItemOver(const QPoint &position);
    void appendDroppedPath(const QString &path);

    FileListModel &m_model;
    std::function<bool()> m_isBusy;
    std::function<void()> m_onMouseMove;
    ErrorReporter *m_reporter{};
    bool m_isDragging{};
    // Follows its item when rows above it go; invalid once the item itself is removed.
    QPersistentModelIndex m_draggedItem;
};

} // namespace lettrova
