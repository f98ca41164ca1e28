#pragma once
// File handling shared by the engines that write workbooks themselves: lock-file checks and
// atomic replacement (write a temporary file beside the original, flush it, rename it over).

#include <filesystem>
#include <string>
#include <string_view>

namespace brindlemark::spreadsheet {

// Throws AutomationError when another program has the workbook open, as shown by its lock
// file beside it ("~$name" of Excel, ".~lock.name#" of LibreOffice).
void ensureNotLocked(const std::filesystem::path& workbook);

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

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

} // namespace brindlemark::spreadsheet
