#pragma once
// Paths as text. Messages, the command line and libzip speak UTF-8; a path holds what the
// system uses (UTF-8 bytes on POSIX systems, UTF-16 on Windows). These two convert between
// them losslessly on both, where path::string() would use the Windows code page.

#include <filesystem>
#include <string>
#include <string_view>

namespace brindlemark::platform {

std::string utf8(const std::filesystem::path& path);
std::filesystem::path pathFromUtf8(std::string_view text);

} // namespace brindlemark::platform
