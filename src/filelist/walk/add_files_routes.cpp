/*
 * Turns folders and drops into ordered lists of paths for the file list. Each route runs one tree
 * walk through collectTree, which lists the tree's folders and then each folder's matching files.
 * Failures are recorded alongside the files. Drops mix single files with folder trees, and the
 * files-found count runs on across the whole drop.
 */
#include "filelist/walk/add_files_routes.h"

#include "filelist/walk/path_join.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace brindlemark::filelist {
namespace {

// Walks the tree below folder and lists the matching files of every folder in walk order.
CollectedFiles collectTree(const fs::path& folder, std::string_view pattern,
                           const WalkObserver& observer) {
    CollectedFiles collected;
    WalkObserver recording = observer;
    // Failures are both stored here and passed to the caller's own hook. The stored list lets the
    // file-listing step tell which folders were already reported.
    recording.folderFailed = [&](const WalkFailure& failure) {
        collected.failures.push_back(failure);
        if (observer.folderFailed) observer.folderFailed(failure);
    };

    std::vector<fs::path> folders{folder};
    // The folders vector grows to the start folder followed by every subfolder, level by level,
    // and the loop below lists files in that order.
    CollectSubfolders(folders, /*recurse=*/true, recording);
    for (const fs::path& current : folders) {
        std::vector<std::string> names;
        try {
            names = ListFiles(current, pattern, recording);
        } catch (const FolderReadError& error) {
            // Already reported when the walk could not open it; report only new failures.
            const bool known =
                std::any_of(collected.failures.begin(), collected.failures.end(),
                            [&](const WalkFailure& failure) { return failure.folder == current; });
            // A folder that could not be opened is reported once by CollectSubfolders, then throws
            // again in ListFiles; the any_of check keeps it from being recorded twice.
            if (!known) recording.folderFailed(error.failure());
            continue;
        }
        for (const std::string& name : names) {
            // Names starting with "~" are skipped, as with lock files.
            if (name.starts_with('~')) continue;
            collected.files.push_back(joinPath(current, name));
        }
        // The count is running, not per folder: after folders with 2 and 3 matches it reports 2,
        // then 5.
        if (observer.filesFound) observer.filesFound(collected.files.size());
    }
    return collected;
}

} // namespace

std::string patternForExtension(std::string_view typedExtension) {
    // The text is used as typed: "xls" gives "*.xls".
    return "*." + std::string(typedExtension);
}

CollectedFiles collectFilesByExtension(const fs::path& folder, std::string_view typedExtension,
                                       const WalkObserver& observer) {
    return collectTree(folder, patternForExtension(typedExtension), observer);
}

CollectedFiles collectDroppedFolder(const fs::path& folder, const WalkObserver& observer) {
    // "*.*" also matches names without a dot, because the wildcard matcher retries such a pattern
    // as "*".
    return collectTree(folder, "*.*", observer);
}

CollectedFiles collectDroppedPaths(const std::vector<fs::path>& dropped,
                                   const WalkObserver& observer) {
    CollectedFiles collected;
    // Counts go on from one dropped item to the next: the drop is one walk to the caller.
    WalkObserver counting = observer;
    // Files taken before a folder are added to that folder's running count. For example, dropping
    // one file and then a folder with 3 files reports 1+3=4. collected.files does not change while
    // the tree is walked, so the offset holds for the whole tree.
    if (observer.filesFound)
        counting.filesFound = [&](std::size_t inTree) {
            observer.filesFound(collected.files.size() + inTree);
        };
    for (const fs::path& path : dropped) {
        std::error_code error;
        // With an error code, a failing check returns false, so a path that is missing or cannot
        // be examined is taken unchanged as a file.
        if (!fs::is_directory(path, error)) {
            collected.files.push_back(path);
            continue;
        }
        // Each folder tree's files and failures are appended in drop order.
        CollectedFiles tree = collectDroppedFolder(path, counting);
        collected.files.insert(collected.files.end(), tree.files.begin(), tree.files.end());
        collected.failures.insert(collected.failures.end(), tree.failures.begin(),
                                  tree.failures.end());
    }
    return collected;
}

bool holdsFolder(const std::vector<fs::path>& dropped) {
    return std::any_of(dropped.begin(), dropped.end(), [](const fs::path& path) {
        std::error_code error;
        // A path that cannot be examined counts as not a folder here too.
        return fs::is_directory(path, error);
    });
}

CollectedFiles collectSampleFiles(const fs::path& programFolder) {
    CollectedFiles collected;
    const fs::path samples = joinPath(programFolder, "Samples");
    std::error_code error;
    // A missing Samples folder returns empty results and records no failure.
    if (!fs::is_directory(samples, error)) return collected;
    try {
        // Unlike the other routes there is no observer, no "~" filter and no subfolder walk.
        for (const std::string& name : ListFiles(samples, "*.*"))
            collected.files.push_back(joinPath(samples, name));
    } catch (const FolderReadError& failure) {
        collected.failures.push_back(failure.failure());
    }
    return collected;
}

} // namespace brindlemark::filelist
