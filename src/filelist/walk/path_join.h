#pragma once
// Joining a folder and a name without ever doubling the separator, also when the folder is
// the file-system root ("/") or a drive root ("C:\") that already ends in one.

#include <filesystem>
#include <string_view>

namespace brindlemark::filelist {

bool isPathSeparator(char c);

// folder + separator + name, with exactly one separator between them. Extra separators at
// the end of folder are dropped ("A//" + "b" -> "A/b"); an empty folder gives the name alone.
std::filesystem::path joinPath(const std::filesystem::path& folder, std::string_view name);

} // namespace brindlemark::filelist
