/*
 * Walks folder trees breadth-first and lists files by wildcard. SubfolderCollector records the
 * identity of each folder it takes, so links that loop back are followed only once.
 * CollectSubfolders asks it for each level's children until a level comes back empty. ListFiles
 * reads a single folder and throws on failure, while subfolder listing reports to folderFailed and
 * goes on. Both call the observer's folderEntered and check for cancellation before and during
 * each directory read.
 */
#include "filelist/walk/folder_walk.h"

#include "filelist/walk/path_join.h"
#include "filelist/walk/wildcard.h"
#include "platform/file_identity.h"

#include <iterator>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace brindlemark::filelist {
namespace {

// Names a folder uniquely, whatever links (or, on Windows, letter cases) lead to it.
using FolderIdentity = platform::FileIdentity;

std::optional<FolderIdentity> identityOf(const fs::path& folder) {
    return platform::fileIdentity(folder);
}

// Dot folders on POSIX systems; hidden and system folders on Windows.
bool isHiddenFolder(const fs::path& folder) {
    return platform::isHidden(folder);
}

void stopIfCancelled(const WalkObserver& observer) {
    if (observer.cancelRequested && observer.cancelRequested()) throw WalkCancelled();
}

class SubfolderCollector {
  public:
    explicit SubfolderCollector(const WalkObserver& observer) : observer_(observer) {}

    void markVisited(const fs::path& folder) {
        // A folder with no obtainable identity is not marked, so it could still be reached again
        // as a child.
        if (auto identity = identityOf(folder)) visited_.insert(*identity);
    }

    // The direct subfolders of folder, in directory order, each folder taken once per walk.
    std::vector<fs::path> subfoldersOf(const fs::path& folder) {
        std::vector<fs::path> found;
        // Cancellation is checked before the folder is opened and again before each entry.
        if (observer_.folderEntered) observer_.folderEntered(folder);
        stopIfCancelled(observer_);
        std::error_code error;
        // The error-code form does not throw, so an unreadable folder is reported and yields no
        // children instead of ending the walk.
        fs::directory_iterator entries(folder, error);
        if (error) {
            report(folder, error);
            return found;
        }
        for (; entries != fs::directory_iterator(); entries.increment(error)) {
            stopIfCancelled(observer_);
            const fs::directory_entry& entry = *entries;
            const std::string name = fileNameText(entry.path());
            // Entries whose name contains "?" are skipped before any status check.
            if (name.find('?') != std::string::npos) continue;
            std::error_code statusError;
            // The check follows symbolic links, so a link to a folder counts as a folder. A status
            // error counts as not a folder.
            if (!entry.is_directory(statusError)) continue;
            const fs::path child = joinPath(folder, name);
            if (isHiddenFolder(child)) continue;
            const auto identity = identityOf(child);
            // Children are skipped when they have no identity or their identity is already in the
            // set. This is what stops a link pointing back up the tree from looping.
            if (!identity || !visited_.insert(*identity).second) continue;
            found.push_back(child);
        }
        // An error while advancing ends the loop. The children found up to then are still returned
        // after the report.
        if (error) report(folder, error);
        return found;
    }

  private:
    void report(const fs::path& folder, const std::error_code& error) const {
        if (observer_.folderFailed) observer_.folderFailed(WalkFailure{folder, error.message()});
    }

    const WalkObserver& observer_;
    std::set<FolderIdentity> visited_;
};

bool isFileEntry(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error);
}

} // namespace

std::string WalkFailure::message() const {
    const std::u8string path = folder.u8string();
    // The UTF-8 bytes of the path are copied as they are into the message text.
    return "Cannot read the folder \"" + std::string(path.begin(), path.end()) + "\": " + reason;
}

FolderReadError::FolderReadError(WalkFailure failure)
    : std::runtime_error(failure.message()), failure_(std::move(failure)) {}

WalkCancelled::WalkCancelled() : std::runtime_error("The folder walk was cancelled.") {}

std::string fileNameText(const fs::path& path) {
    const std::u8string text = path.filename().u8string();
    return {text.begin(), text.end()};
}

void CollectSubfolders(std::vector<fs::path>& folders, bool recurse, const WalkObserver& observer) {
    // One collector serves the whole call, so folders already visited at one level are skipped at
    // every later level.
    SubfolderCollector collector(observer);
    for (const fs::path& folder : folders)
        collector.markVisited(folder);

    // Children gather in a separate vector and reach folders only at the end. A WalkCancelled
    // thrown midway therefore leaves folders untouched.
    std::vector<fs::path> level = folders;
    std::vector<fs::path> found;
    while (!level.empty()) {
        std::vector<fs::path> next;
        for (const fs::path& folder : level) {
            auto children = collector.subfoldersOf(folder);
            next.insert(next.end(), children.begin(), children.end());
        }
        // Each level is appended whole before the next is read. For example, [R] with R holding A
        // and B, and A holding C, ends as [R, A, B, C].
        found.insert(found.end(), next.begin(), next.end());
        // With recurse false only the first level is taken.
        if (!recurse) break;
        level = std::move(next);
    }
    folders.insert(folders.end(), std::make_move_iterator(found.begin()),
                   std::make_move_iterator(found.end()));
}

std::vector<std::string> ListFiles(const fs::path& folder, std::string_view pattern,
                                   const WalkObserver& observer) {
    std::vector<std::string> names;
    if (observer.folderEntered) observer.folderEntered(folder);
    stopIfCancelled(observer);
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // Unlike subfolder listing, a folder that cannot be opened throws FolderReadError here.
    if (error) throw FolderReadError(WalkFailure{folder, error.message()});
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        stopIfCancelled(observer);
        // The regular-file check follows links, and a status error counts as not a file, so the
        // entry is skipped.
        if (!isFileEntry(*entries)) continue;
        std::string name = fileNameText(entries->path());
        if (matchesWildcard(pattern, name)) names.push_back(std::move(name));
    }
    // An error while iterating also throws, and the names gathered so far are discarded.
    if (error) throw FolderReadError(WalkFailure{folder, error.message()});
    return names;
}

} // namespace brindlemark::filelist
