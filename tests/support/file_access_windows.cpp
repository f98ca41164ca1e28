/*
 * Windows helpers for file access in tests: folder permissions are never taken to bind, read-only
 * is the file attribute, and the second name differs only in case.
 */
#include "file_access.h"

#include <stdexcept>
#include <windows.h>

namespace brindlemark::testing {

bool folderPermissionsBind() {
    return false;
}

void makeReadOnly(const std::filesystem::path& file) {
    // The existing attributes are kept and read-only is added to them; failing to read or to set
    // them throws.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !SetFileAttributesW(file.c_str(), attributes | FILE_ATTRIBUTE_READONLY))
        throw std::runtime_error("cannot make " + file.filename().string() + " read-only");
}

std::filesystem::path secondNameFor(const std::filesystem::path& file) {
    std::wstring name = file.filename().native();
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    return file.parent_path() / name;
}

} // namespace brindlemark::testing
