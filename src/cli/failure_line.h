#pragma once
// The one line a failed file gets on stderr: "path: cause", the path said once although the
// cause, written for the window's messages, may name the file itself.

#include <filesystem>
#include <string>

namespace brindlemark::cli {

// Tabs and line breaks of a message as spaces, so that a message stays one line.
std::string oneLine(const std::string& text);

// "path: cause", with the file's own name taken out of the cause and the cause on one line.
std::string failureLine(const std::filesystem::path& path, const std::string& cause);

} // namespace brindlemark::cli
