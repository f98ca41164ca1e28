/*
 * Each attempt appends six random letters or digits to the prefix and tries to create the file or
 * folder under that name. Only a name that exists already leads to another attempt, up to
 * kAttempts; any other failure throws at once with the system's text, and running out of attempts
 * throws a message with the count.
 */
#include "platform/path_text.h"
#include "platform/system_error.h"
#include "platform/unique_names.h"

#include <random>
#include <string>
#include <windows.h>

namespace brindlemark::platform {

namespace {

// Windows has no mkstemp: draw names until one is free. CREATE_NEW and CreateDirectoryW
// fail on a name that exists, so a name is never shared.
constexpr int kAttempts = 100;

std::filesystem::path candidate(const std::filesystem::path& folder, std::string_view prefix) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once per thread from random_device, so threads never share engine state.
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string name(prefix);
    for (int i = 0; i < 6; ++i)
        name += kLetters[pick(random)];
    return folder / pathFromUtf8(name);
}

// CreateFileW reports an existing name as ERROR_FILE_EXISTS and CreateDirectoryW as
// ERROR_ALREADY_EXISTS; this must run right after the failed call, while the last error is still
// its own.
bool nameWasTaken() {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

} // namespace

std::filesystem::path createUniqueFile(const std::filesystem::path& folder,
                                       std::string_view prefix) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const auto path = candidate(folder, prefix);
        // Share mode 0 and CREATE_NEW create the file only if absent; the handle is closed at
        // once, leaving an empty file.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
        if (!nameWasTaken()) throw lastSystemError();
    }
    throw SystemError("no free name after " + std::to_string(kAttempts) + " attempts");
}

std::filesystem::path createUniqueFolder(const std::filesystem::path& parent,
                                         std::string_view prefix) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const auto path = candidate(parent, prefix);
        if (CreateDirectoryW(path.c_str(), nullptr)) return path;
        if (!nameWasTaken()) throw lastSystemError();
    }
    throw SystemError("no free name after " + std::to_string(kAttempts) + " attempts");
}

} // namespace brindlemark::platform
