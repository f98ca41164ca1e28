#pragma once
// Files and folders under names no one else has: the prefix followed by six random
// characters, made in one step so that two processes never get the same one.

#include <filesystem>
#include <string_view>

namespace brindlemark::platform {

// Creates an empty file "<folder>/<prefix>XXXXXX" and returns its path (on POSIX systems
// only its owner may read it; on Windows it takes the folder's access rules). Throws
// SystemError.
std::filesystem::path createUniqueFile(const std::filesystem::path& folder,
                                       std::string_view prefix);

// Creates a folder "<parent>/<prefix>XXXXXX" the same way. Throws SystemError.
std::filesystem::path createUniqueFolder(const std::filesystem::path& parent,
                                         std::string_view prefix);

} // namespace brindlemark::platform
