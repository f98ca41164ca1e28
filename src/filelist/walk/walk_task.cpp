/*
 * Wraps a FolderWalk so it can run on a worker thread. run() turns the walk's observer hooks into
 * an atomic cancel flag and mutex-guarded progress. run() stores the outcome without a lock, so
 * takeOutcome must wait until run() has returned.
 */
#include "filelist/walk/walk_task.h"

#include <utility>

namespace brindlemark::filelist {

WalkTask::WalkTask(FolderWalk walk) : walk_(std::move(walk)) {}

void WalkTask::run() {
    WalkObserver observer;
    // A relaxed load is enough: the flag is only polled, and any delay just means a few more
    // entries are read.
    observer.cancelRequested = [this] { return cancel_.load(std::memory_order_relaxed); };
    observer.folderEntered = [this](const std::filesystem::path& folder) {
        const std::lock_guard lock(mutex_);
        progress_.folder = folder;
    };
    observer.filesFound = [this](std::size_t count) {
        const std::lock_guard lock(mutex_);
        progress_.filesFound = count;
    };
    try {
        // Folder failures are not hooked here; they reach the outcome through the collected
        // failures.
        outcome_.collected = walk_(observer);
    } catch (const WalkCancelled&) {
        outcome_.cancelled = true;
    } catch (...) {
        outcome_.failure = std::current_exception();
    }
}

void WalkTask::cancel() {
    cancel_.store(true);
}

WalkTask::Progress WalkTask::progress() const {
    const std::lock_guard lock(mutex_);
    return progress_;
}

WalkOutcome WalkTask::takeOutcome() {
    // A cancel that is already set overrides any result. Otherwise the outcome is moved out and
    // reset, so a second call gives an empty result.
    if (cancel_.load()) return WalkOutcome{.collected = {}, .cancelled = true, .failure = {}};
    return std::exchange(outcome_, {});
}

} // namespace brindlemark::filelist
