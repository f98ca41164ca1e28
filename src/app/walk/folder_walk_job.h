#pragma once
// One folder walk on a worker thread of Qt's global pool (QtConcurrent), watched from the
// window's thread. The walk itself and the rule of what a cancelled walk gives are in
// filelist::WalkTask; this class only moves it off the window's thread and says when it ends.

#include "filelist/walk/walk_task.h"

#include <QFutureWatcher>
#include <QObject>

namespace brindlemark::app {

class FolderWalkJob : public QObject {
    Q_OBJECT
  public:
    explicit FolderWalkJob(filelist::FolderWalk walk, QObject* parent = nullptr);
    // A walk still running is cancelled and waited for: it works on this job's task.
    ~FolderWalkJob() override;

    void start();
    // Asks the walk to stop at its next directory entry; finished() follows.
    void cancel();
    bool cancelRequested() const { return task_.cancelRequested(); }
    bool isFinished() const { return watcher_.isFinished(); }
    filelist::WalkTask::Progress progress() const { return task_.progress(); }

    // The files found, or cancelled (see WalkTask::takeOutcome); waits for a walk that has not
    // finished yet.
    filelist::WalkOutcome takeOutcome();

  signals:
    void finished();

  private:
    filelist::WalkTask task_;
    QFutureWatcher<void> watcher_;
};

} // namespace brindlemark::app
