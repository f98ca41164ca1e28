#pragma once
// The whole walks behind the window's folder routes, as plain functions: each returns the
// paths to append to the file list, in order, and the folders it could not read. A walk
// reports to its observer as it goes and throws WalkCancelled when the observer asks it to
// stop.

#include "filelist/walk/folder_walk.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemark::filelist {

struct CollectedFiles {
    std::vector<std::filesystem::path> files;
    std::vector<WalkFailure> failures;
};

// "*." followed by the extension exactly as typed: "xls" -> "*.xls", "*" -> "*.*",
// "xl*" -> "*.xl*".
std::string patternForExtension(std::string_view typedExtension);

// "Add All Excel Files In Folder": every file of the tree below folder (folder first, then its
// subfolders level by level) that matches the typed extension, except names starting with "~"
// (the lock files a spreadsheet application leaves beside an open workbook).
CollectedFiles collectFilesByExtension(const std::filesystem::path& folder,
                                       std::string_view typedExtension,
                                       const WalkObserver& observer = {});

// A folder dropped onto the list: every file of its tree, whatever the extension, except
// names starting with "~".
CollectedFiles collectDroppedFolder(const std::filesystem::path& folder,
                                    const WalkObserver& observer = {});

// Everything dropped at once, in the order of the drop: a folder contributes its tree as
// collectDroppedFolder does, anything else is taken unchanged (any extension, "~" included).
CollectedFiles collectDroppedPaths(const std::vector<std::filesystem::path>& dropped,
                                   const WalkObserver& observer = {});

// Whether anything dropped is a folder, that is whether the drop has a tree to walk.
bool holdsFolder(const std::vector<std::filesystem::path>& dropped);

// "Load Sample/Example Files": every file of the folder "Samples" beside the program, not
// its subfolders. A missing folder gives no files and no failure.
CollectedFiles collectSampleFiles(const std::filesystem::path& programFolder);

} // namespace brindlemark::filelist
