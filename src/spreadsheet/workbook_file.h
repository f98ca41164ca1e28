#pragma once
// File handling shared by the engines that write workbooks themselves: lock-file checks and
// atomic replacement (write a temporary file beside the original, flush it, rename it over).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brindlemark::spreadsheet {

// The lock file an office program keeps beside a workbook it has open ("~$Book.xlsx",
// ".~lock.Book.xlsx#"), if there is one.
std::optional<std::filesystem::path> lockFileOf(const std::filesystem::path& workbook);

// Throws AutomationError naming the lock file when another program has the workbook open.
void ensureNotLocked(const std::filesystem::path& workbook);

// Removes temporary files that an interrupted save of this workbook left in its folder
// (those whose process has ended). Saving does this itself; opening may call it too.
void removeStaleReplacements(const std::filesystem::path& workbook);

std::string readWholeFile(const std::filesystem::path& path);

// A temporary file in the workbook's folder that replaces the workbook on commit() and is
// removed if never committed, so a failed save leaves the workbook untouched.
class ReplacementFile {
  public:
    explicit ReplacementFile(std::filesystem::path target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    const std::filesystem::path& path() const { return temporary_; }
    void write(std::string_view bytes);
    // Flushes the temporary file to disk, gives it the workbook's permissions and renames
    // it over the workbook.
    void commit();

  private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool committed_ = false;
};

// A private folder under the system's temporary folder for work files, removed with all
// it holds when the object goes. Throws AutomationError when it cannot be made.
class ScratchFolder {
  public:
    explicit ScratchFolder(std::string_view purpose);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// For writers that want a path rather than bytes (libzip): write fills the temporary file it
// is given, which then replaces the target. On any failure the target is untouched and
// AutomationError names it and the cause.
void replaceFileAtomically(const std::filesystem::path& target,
                           const std::function<void(const std::filesystem::path&)>& write);

} // namespace brindlemark::spreadsheet
