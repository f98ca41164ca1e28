#pragma once
// Writing a file by replacing it whole: the new content goes into a file beside it, which
// then takes the old file's place in one step. Killed at any moment, the file is either the
// old one or the complete new one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brindlemark::platform {

// Why the file may not be written over ("the file is read-only (...)"), or nothing when it
// may be or does not exist yet.
std::optional<std::string> whyNotWritable(const std::filesystem::path& file);

// Replaces the content of an existing file with bytes. Throws SystemError.
void writeFileContent(const std::filesystem::path& file, std::string_view bytes);

// Copies the content of an existing file over another existing file. Throws SystemError.
void copyFileContent(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts replacement in the place of target in one step. replacement reaches the disk first
// and takes what made target the user's file: owner and permissions on POSIX systems;
// attributes, access rules and creation time on Windows. A target another program holds
// open is replaced on POSIX systems (that program keeps reading the old file); on Windows
// the replacement waits a moment for the program to let go and otherwise fails. On failure
// target is as it was and replacement still exists. Throws SystemError.
void replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target);

} // namespace brindlemark::platform
