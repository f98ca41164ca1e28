#pragma once
// The two folder routines behind "Add All Excel Files In Folder" and a dropped folder:
// CollectSubfolders lists a folder tree level by level, ListFiles lists the matching files of
// one folder. Both keep the order of the directory listing; neither sorts.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemark::filelist {

// A folder the walk could not read, and why.
struct WalkFailure {
    std::filesystem::path folder;
    std::string reason;

    // "Cannot read the folder "/data/x": Permission denied"
    std::string message() const;
};

class FolderReadError : public std::runtime_error {
  public:
    explicit FolderReadError(WalkFailure failure);
    const WalkFailure& failure() const { return failure_; }

  private:
    WalkFailure failure_;
};

// Thrown out of a walk whose observer asked it to stop. Whatever the walk had collected is
// dropped with it.
class WalkCancelled : public std::runtime_error {
  public:
    WalkCancelled();
};

// Hooks into the caller while a walk runs, all called on the thread that walks. Any may be
// left empty.
struct WalkObserver {
    // Asked between directory entries; once it answers true the walk throws WalkCancelled.
    std::function<bool()> cancelRequested;
    // A folder the walk starts to read: once for its subfolders, once more for its files.
    std::function<void(const std::filesystem::path&)> folderEntered;
    // How many files the route has collected so far, after each folder's files are listed.
    std::function<void(std::size_t)> filesFound;
    // A folder of the tree that could not be read; the walk goes on with the others.
    std::function<void(const WalkFailure&)> folderFailed;
};

// Appends to folders every subfolder of the folders it holds at the call: first all their
// direct subfolders (grouped by parent, each group in directory order), then the next level,
// and so on; with recurse false only the direct subfolders. Hidden folders are not walked
// (a leading dot on Linux and macOS, the hidden or system attribute on Windows), nor folders
// whose name contains "?". A folder reached twice, as through a symbolic link that points
// back up the tree, is taken once. Unreadable folders go to observer.folderFailed. Throws
// WalkCancelled when the observer asks to stop, and folders is then left as it was.
void CollectSubfolders(std::vector<std::filesystem::path>& folders, bool recurse,
                       const WalkObserver& observer = {});

// Bare names of the files (never folders) in folder whose names match the wildcard pattern,
// in directory order; hidden files are listed. Throws FolderReadError when the folder cannot
// be read, WalkCancelled when the observer asks to stop.
std::vector<std::string> ListFiles(const std::filesystem::path& folder, std::string_view pattern,
                                   const WalkObserver& observer = {});

// A path's last component as UTF-8 text.
std::string fileNameText(const std::filesystem::path& path);

} // namespace brindlemark::filelist
