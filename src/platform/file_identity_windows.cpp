/*
 * Gives Windows file identity from a handle opened with no access rights: the volume serial number
 * and the 64-bit file index. Keys are the upper-cased UTF-16 path turned into UTF-8. The hidden
 * and system attributes mark an entry as hidden.
 */
#include "platform/file_identity.h"
#include "platform/windows_text.h"

#include <windows.h>

namespace brindlemark::platform {

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
    // No access rights are needed to read a file's identity; backup semantics let the call
    // open folders too. Sharing everything disturbs no other program.
    HANDLE handle = CreateFileW(apiPath(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!known) return std::nullopt;
    // The index comes in two 32-bit halves; for example, high 1 and low 5 give 0x100000005.
    return FileIdentity{information.dwVolumeSerialNumber,
                        (std::uint64_t{information.nFileIndexHigh} << 32) |
                            information.nFileIndexLow};
}

std::string pathKey(const std::filesystem::path& path) {
    std::wstring text = path.native();
    // Upper-cases in place, so "c:\Data" and "C:\DATA" give one key.
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return utf8FromWide(text);
}

bool isHidden(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(apiPath(path).c_str());
    // A failed lookup, for a missing entry or one without access, answers true, so walks skip what
    // they cannot inspect.
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

} // namespace brindlemark::platform
