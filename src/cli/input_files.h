#pragma once
// The workbooks a command line names: files as given, and the files of the folders it gives
// (their subfolders too with --recursive), by the rules of the window's folder route.

#include <filesystem>
#include <string>
#include <vector>

namespace brindlemark::cli {

// The wildcards that pick files from a folder when --pattern is not given: every format the
// engines convert.
const std::vector<std::string>& defaultPatterns();

// Backups this program keeps ("Book.bak.xlsx"), lock files a spreadsheet application leaves
// ("~$Book.xlsx", ".~lock.Book.xlsx#") and our own temporaries (".Book.xlsx.saving-...").
bool isBackupName(const std::filesystem::path& path);
bool isLockOrTemporaryName(const std::filesystem::path& path);

struct InputFiles {
    std::vector<std::filesystem::path> files;
    // A path relative to what was walked, for each file: its name for a file given by name,
    // the path below the folder for a file found in one (--output-dir keeps this layout).
    std::vector<std::filesystem::path> relative;
    std::vector<std::string> notes;    // files left out, and why (one line each)
    std::vector<std::string> failures; // folders that could not be read (one line each)
};

// Files given by name are taken as they are, except a backup whose original this run
// converts too (as a shell glob brings both); a folder gives its matching files, each
// folder's in name order, without backups, lock files and temporaries. Hidden folders are
// not walked and a folder reached twice through links is walked once.
InputFiles collectInputFiles(const std::vector<std::filesystem::path>& arguments, bool recursive,
                             const std::vector<std::string>& patterns);

} // namespace brindlemark::cli
