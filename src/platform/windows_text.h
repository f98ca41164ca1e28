#pragma once
// Text and paths for the Windows API: UTF-16 to and from the UTF-8 the rest of the program
// uses, and paths in the form that lifts the 260-character limit. Windows sources only.

#include <filesystem>
#include <string>
#include <string_view>

namespace brindlemark::platform {

std::string utf8FromWide(std::wstring_view text);
std::wstring wideFromUtf8(std::string_view text);

// The path as the W functions of the API take it: absolute, with backslashes, and with the
// "\\?\" prefix (which lifts the length limit) when it is long.
std::wstring apiPath(const std::filesystem::path& path);

} // namespace brindlemark::platform
