#pragma once
// The report view of the file list: one column with a header, whole paths cut at the column's
// edge (drag the divider to the right and scroll sideways to read them), single selection.
// Double-click and the Delete key are passed on as signals; the window decides what they do.
// Local files and folders dragged from a file manager can be dropped: the view accepts them
// only as a copy or a link (never a move, so the source keeps its files) and passes their
// paths on; data without local file paths is refused.

#include <QStringList>
#include <QTreeView>

class QMimeData;

namespace brindlemark::filelist {

class FileListModel;

class FileListView : public QTreeView {
    Q_OBJECT
  public:
    static constexpr auto kToolTip =
        "Drag and drop files here. Double-click item to remove it. Move bar to right and out of "
        "window to reveal full names.";

    explicit FileListView(QWidget* parent = nullptr);

    void setFileList(FileListModel* model);
    FileListModel* fileList() const { return model_; }

    // The 1-based position of the selected entry, or 0 when none is selected.
    int selectedPosition() const;
    // Removes the selected entry; does nothing when none is selected.
    void removeSelected();

  signals:
    // Every key press, before the view's own key handling (which still runs).
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    // A double-click anywhere on the list.
    void dblClick();
    // The pointer moved over the list.
    void mouseMoved();
    // Local files and folders were dropped onto the list, in the order of the drop.
    void pathsDropped(const QStringList& paths);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Copy when the source offers it, else link; nothing when it only offers a move.
    static Qt::DropAction harmlessDropAction(Qt::DropActions offered);
    FileListModel* model_ = nullptr;
};

// The local file and folder paths the drag data carries, in its order.
QStringList localPathsOf(const QMimeData* data);

} // namespace brindlemark::filelist
