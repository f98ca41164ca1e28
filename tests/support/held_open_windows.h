#pragma once
// A file held open by another program, as a spreadsheet program holds the workbook it shows:
// it chooses what it lets others do meanwhile (read, write, delete or rename). Windows only.

#include <filesystem>
#include <windows.h>

namespace brindlemark::testing {

class HeldOpen {
  public:
    HeldOpen(const std::filesystem::path& file, DWORD sharing, DWORD access = GENERIC_READ)
        : handle_(CreateFileW(file.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

} // namespace brindlemark::testing
