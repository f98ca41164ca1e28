#pragma once
// Reading a file without standing in the way of its replacement. POSIX systems always let
// others rename or delete a file that is open; Windows does only when the reader shares
// deletion, and without that a workbook open in this program could never be saved over.

#include <filesystem>

namespace brindlemark::platform {

// A C runtime file descriptor open for reading, closed with the object unless released.
class SharedReadingFile {
  public:
    // Throws SystemError when the file cannot be opened.
    explicit SharedReadingFile(const std::filesystem::path& file);
    ~SharedReadingFile();
    SharedReadingFile(const SharedReadingFile&) = delete;
    SharedReadingFile& operator=(const SharedReadingFile&) = delete;

    int descriptor() const { return descriptor_; }
    // For a new owner that closes the descriptor itself (zip_fdopen on success).
    int release();

  private:
    int descriptor_ = -1;
};

} // namespace brindlemark::platform
