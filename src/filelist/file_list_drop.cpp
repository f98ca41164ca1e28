// Dropping files and folders onto the list view.

#include "filelist/file_list_view.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace brindlemark::filelist {

// Keeps only URLs that name local files, in the drag's order; a null pointer or data without URLs
// gives an empty list, and remote URLs such as web links are skipped.
QStringList localPathsOf(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    return paths;
}

// Preference order is copy, then link; a source that offers only a move gets IgnoreAction, so the
// drop is refused.
Qt::DropAction FileListView::harmlessDropAction(Qt::DropActions offered) {
    if (offered.testFlag(Qt::CopyAction)) return Qt::CopyAction;
    if (offered.testFlag(Qt::LinkAction)) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    // Entering uses the same decision as moving, so the drag is accepted or refused from its first
    // event.
    dragMoveEvent(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    // The item view's own handling would ask the model, which takes no drops; decide here.
    const Qt::DropAction action = harmlessDropAction(event->possibleActions());
    if (action == Qt::IgnoreAction || localPathsOf(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Naming the chosen action tells the source what happened.
    event->setDropAction(action);
    event->accept();
}

void FileListView::dropEvent(QDropEvent* event) {
    const Qt::DropAction action = harmlessDropAction(event->possibleActions());
    const QStringList paths = localPathsOf(event->mimeData());
    if (action == Qt::IgnoreAction || paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
    // Emitted only after the drop is accepted, with the paths already checked to be non-empty.
    emit pathsDropped(paths);
}

} // namespace brindlemark::filelist
