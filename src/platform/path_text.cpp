/*
 * Converts paths to and from UTF-8 strings by copying the char8_t bytes of u8string each way, with
 * no code page in between.
 */
#include "platform/path_text.h"

namespace brindlemark::platform {

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace brindlemark::platform
