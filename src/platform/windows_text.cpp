/*
 * Converts between UTF-8 and UTF-16 with two calls each, one to measure the result and one to fill
 * a buffer of that size; apiPath prepares paths for the W functions.
 */
#include "platform/windows_text.h"

#include <windows.h>

namespace brindlemark::platform {

std::string utf8FromWide(std::wstring_view text) {
    // Empty input returns early, since a zero length counts as invalid input to the conversion
    // calls.
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                        nullptr, nullptr);
    return result;
}

std::wstring wideFromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size);
    return result;
}

std::wstring apiPath(const std::filesystem::path& path) {
    // Absolute, so that every function reads it alike (ReplaceFileW takes relative paths
    // badly) and so that the long form may be put in front.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // When no absolute form can be had, the path goes out unchanged.
    if (error) return path.native();
    std::wstring text = absolute.lexically_normal().make_preferred().native();
    // Paths shorter than MAX_PATH - 12, that is 248 characters, or already prefixed, stay as they
    // are.
    if (text.size() < MAX_PATH - 12 || text.starts_with(LR"(\\?\)")) return text;
    if (text.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + text.substr(2);
    return LR"(\\?\)" + text;
}

} // namespace brindlemark::platform
