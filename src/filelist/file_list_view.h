#pragma once
// The report view of the file list: one column with a header, whole paths cut at the column's
// edge (drag the divider to the right and scroll sideways to read them), single selection.
// Double-click and the Delete key are passed on as signals; the window decides what they do.

#include <QTreeView>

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

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    FileListModel* model_ = nullptr;
};

} // namespace brindlemark::filelist
