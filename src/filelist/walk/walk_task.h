#pragma once
// One folder walk handed to another thread: the walk, how far it has got and the request to
// stop it. The walking thread calls run(); any other thread may read progress() and call
// cancel() meanwhile. Progress costs the walk a short lock per folder and never waits for
// whoever reads it, so a fast walk is not slowed by the window that shows it.

#include "filelist/walk/add_files_routes.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>

namespace brindlemark::filelist {

// A whole walk that reports to the observer it is given, such as collectFilesByExtension
// bound to its folder and extension.
using FolderWalk = std::function<CollectedFiles(const WalkObserver&)>;

struct WalkOutcome {
    CollectedFiles collected; // empty when cancelled or failed
    bool cancelled = false;
    std::exception_ptr failure; // what the walk threw, other than being cancelled
};

class WalkTask {
  public:
    struct Progress {
        std::filesystem::path folder; // the folder being read; empty before the first
        std::size_t filesFound = 0;
    };

    explicit WalkTask(FolderWalk walk);
    WalkTask(const WalkTask&) = delete;
    WalkTask& operator=(const WalkTask&) = delete;

    // Runs the walk on the calling thread, once; never throws.
    void run();
    // Asks the walk to stop at its next directory entry.
    void cancel();
    bool cancelRequested() const { return cancel_.load(); }
    Progress progress() const;

    // After run(): what the walk found. A cancelled walk adds nothing: once cancel() has been
    // called the outcome is cancelled and holds no files and no failures, even when the walk
    // had already reached its end, so what the user sees does not depend on that race.
    WalkOutcome takeOutcome();

  private:
    FolderWalk walk_;
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_; // guards progress_
    Progress progress_;
    WalkOutcome outcome_;
};

} // namespace brindlemark::filelist
