#include "platform/file_replace.h"
#include "platform/system_error.h"
#include "platform/windows_text.h"

#include <algorithm>
#include <windows.h>

namespace brindlemark::platform {

namespace {

// Closes a Windows handle when it goes out of scope.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Another program has the file open without letting others delete or rename it.
bool isInUse(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_USER_MAPPED_FILE || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Virus scanners and indexers open a file for a moment after every write, and a file about
// to be deleted refuses access until it is gone: such failures pass when tried again.
bool mayPass(DWORD error) {
    return isInUse(error) || error == ERROR_ACCESS_DENIED;
}

void flushToDisk(const std::wstring& file) {
    Handle handle(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid() || !FlushFileBuffers(handle.get())) throw lastSystemError();
}

// Whether the file may be renamed or deleted now (ERROR_SUCCESS), or why not. Asked before
// ReplaceFileW, which Wine lets leave a temporary file behind when it fails.
DWORD replaceableNow(const std::wstring& file) {
    Handle probe(CreateFileW(file.c_str(), DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe.valid() ? ERROR_SUCCESS : GetLastError();
}

// The old file's hidden, system and archive marks, where the replacement lost them.
void keepAttributes(const std::wstring& file, DWORD attributes) {
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD now = GetFileAttributesW(file.c_str());
    if (now == INVALID_FILE_ATTRIBUTES || (now & kKept) == (attributes & kKept)) return;
    // FILE_ATTRIBUTE_NORMAL stands only alone.
    const DWORD wanted = (now & ~(kKept | FILE_ATTRIBUTE_NORMAL)) | (attributes & kKept);
    SetFileAttributesW(file.c_str(), wanted != 0 ? wanted : FILE_ATTRIBUTE_NORMAL);
}

void moveOver(const std::wstring& replacement, const std::wstring& target) {
    if (!MoveFileExW(replacement.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw lastSystemError();
}

} // namespace

std::optional<std::string> whyNotWritable(const std::filesystem::path& file) {
    const std::wstring path = apiPath(file);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt; // missing: made anew
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return "the file is read-only (read-only attribute)";
    // A write-protected drive shows when the temporary file cannot be made.
    return std::nullopt;
}

void writeFileContent(const std::filesystem::path& file, std::string_view bytes) {
    Handle handle(CreateFileW(apiPath(file).c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) throw lastSystemError();
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle.get(), bytes.data(), chunk, &written, nullptr))
            throw lastSystemError();
        if (written == 0) throw SystemError("nothing more could be written");
        bytes.remove_prefix(written);
    }
}

// std::filesystem::copy_file of the Windows C++ runtime takes every two files for one (it
// compares inode numbers, which Windows does not have) and refuses to overwrite.
void copyFileContent(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!CopyFileW(apiPath(from).c_str(), apiPath(to).c_str(), FALSE)) throw lastSystemError();
}

void replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target) {
    const std::wstring from = apiPath(replacement);
    const std::wstring to = apiPath(target);
    flushToDisk(from);
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && isMissing(GetLastError()))
        return moveOver(from, to);

    constexpr int kAttempts = 20;
    constexpr DWORD kPauseMs = 50;
    for (int attempt = 1;; ++attempt) {
        DWORD error = replaceableNow(to);
        if (error == ERROR_SUCCESS) {
            // ReplaceFileW keeps what made the old file the user's (attributes, access rules,
            // creation time, other streams), which a rename would lose.
            if (ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                             REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                             nullptr, nullptr))
                return keepAttributes(to, attributes);
            error = GetLastError();
            // The old file has already left its name and the new one is whole under its own:
            // a plain move finishes the step.
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
                error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 || isMissing(error)) {
                moveOver(from, to);
                return keepAttributes(to, attributes);
            }
        }
        if (!mayPass(error) || attempt == kAttempts) {
            SetLastError(error);
            const SystemError cause = lastSystemError();
            if (isInUse(error))
                throw SystemError(std::string("another program has the file open (") +
                                  cause.what() + ")");
            throw cause;
        }
        Sleep(kPauseMs);
    }
}

} // namespace brindlemark::platform
