#include "app/walk/folder_walk_job.h"

#include <QtConcurrent/QtConcurrentRun>

namespace brindlemark::app {

FolderWalkJob::FolderWalkJob(filelist::FolderWalk walk, QObject* parent)
    : QObject(parent), task_(std::move(walk)) {
    connect(&watcher_, &QFutureWatcher<void>::finished, this, &FolderWalkJob::finished);
}

FolderWalkJob::~FolderWalkJob() {
    task_.cancel();
    watcher_.waitForFinished();
}

void FolderWalkJob::start() {
    watcher_.setFuture(QtConcurrent::run([this] { task_.run(); }));
}

void FolderWalkJob::cancel() {
    task_.cancel();
}

filelist::WalkOutcome FolderWalkJob::takeOutcome() {
    watcher_.waitForFinished();
    return task_.takeOutcome();
}

} // namespace brindlemark::app
