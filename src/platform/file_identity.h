#pragma once
// Telling files apart by what they are rather than by the name used for them.

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace brindlemark::platform {

// Device and inode on POSIX systems; volume serial number and file index on Windows. Two
// names with one identity lead to one file: links, letter case on Windows, "..".
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// Nothing when the file or folder does not exist or cannot be looked at.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

// Text that is one for spellings of a path the file system does not tell apart, in UTF-8:
// the path itself on POSIX systems, the path in capitals on Windows (names ignore case).
// Resolve links and ".." first (weakly_canonical).
std::string pathKey(const std::filesystem::path& path);

// Whether folder walks pass the entry by: a name that starts with a dot on POSIX systems,
// the hidden or system attribute on Windows. An entry that cannot be looked at counts as
// hidden.
bool isHidden(const std::filesystem::path& path);

} // namespace brindlemark::platform
