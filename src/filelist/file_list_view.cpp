/*
 * Builds a single-column list view over a FileListModel. It turns double-clicks, key presses and
 * pointer moves into signals without acting on them. It removes entries by the selected row,
 * converted to a 1-based position.
 */
#include "filelist/file_list_view.h"

#include "filelist/file_list_model.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace brindlemark::filelist {

FileListView::FileListView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    // Tracking is set on the viewport as well, because mouse moves over the items arrive there;
    // without it mouseMoved fires only while a button is held.
    viewport()->setMouseTracking(true);
    // The column keeps the width it is given, so long paths are cut at its edge until the
    // user drags the divider out past the list's edge.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    setToolTip(QString::fromUtf8(kToolTip));
    setAcceptDrops(true);
    // Drops land on the viewport, so it must accept them as well as the view.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
}

void FileListView::setFileList(FileListModel* model) {
    // Kept as the concrete model so removeSelected can call removeAt.
    model_ = model;
    setModel(model);
}

int FileListView::selectedPosition() const {
    if (selectionModel() == nullptr) return 0;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With single selection the first selected row is the only one; adding 1 makes it a position,
    // so row 0 becomes 1.
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void FileListView::removeSelected() {
    const int position = selectedPosition();
    if (position > 0 && model_ != nullptr) model_->removeAt(position);
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    // The signal goes out before the base handling, so listeners see the key first.
    emit keyDown(event->key(), event->modifiers());
    QTreeView::keyPressEvent(event);
}

void FileListView::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved();
    QTreeView::mouseMoveEvent(event);
}

} // namespace brindlemark::filelist

namespace brindlemark::filelist {

void FileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handling runs first, so its selection changes are done before dblClick is emitted.
    QTreeView::mouseDoubleClickEvent(event);
    emit dblClick();
}

} // namespace brindlemark::filelist
