/*
 * Lists and removes folders through the wide API on apiPath paths, so long paths work. removeTree
 * deletes depth first, clears read-only marks first, and does not descend into reparse points.
 */
#include "platform/folder_tree.h"
#include "platform/windows_text.h"

#include <windows.h>

namespace brindlemark::platform {

std::vector<std::filesystem::path> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    WIN32_FIND_DATAW found{};
    // The "*" pattern lists every entry; FindExInfoBasic leaves out the short 8.3 names, which are
    // not read here.
    HANDLE search = FindFirstFileExW(apiPath(folder / L"*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::wstring_view name = found.cFileName;
        // The search also returns "." and "..", which would make removeTree recurse into the
        // folder itself and into its parent.
        if (name != L"." && name != L"..") entries.push_back(folder / found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

void removeTree(const std::filesystem::path& path) noexcept {
    try {
        const std::wstring api = apiPath(path);
        const DWORD attributes = GetFileAttributesW(api.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return;
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
            SetFileAttributesW(api.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        // Links to folders are removed, not followed.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            DeleteFileW(api.c_str());
            return;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            for (const auto& entry : entriesOf(path))
                removeTree(entry);
        RemoveDirectoryW(api.c_str());
    } catch (...) {
        // Out of memory for a path: what is left stays.
    }
}

} // namespace brindlemark::platform
