/*
 * Joins a folder and a name on the folder's UTF-8 text, with exactly one separator between them.
 * Backslash counts as a separator only on Windows.
 */
#include "filelist/walk/path_join.h"

#include <string>

namespace brindlemark::filelist {
namespace {

bool isSeparator(char8_t c) {
    return isPathSeparator(static_cast<char>(c));
}

bool endsWithTwoSeparators(const std::u8string& text) {
    return text.size() >= 2 && isSeparator(text.back()) && isSeparator(text[text.size() - 2]);
}

// On Windows a leading pair of separators opens a network path (\\server\share) and is kept.
bool isNetworkPrefix(const std::u8string& text) {
#ifdef _WIN32
    // This is reached only when the loop below has cut the text down to two separators, so a
    // leading "\\" is kept on Windows.
    return text.size() == 2;
#else
    return false;
#endif
}

} // namespace

bool isPathSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

std::filesystem::path joinPath(const std::filesystem::path& folder, std::string_view name) {
    const std::u8string nameText(name.begin(), name.end());
    std::u8string text = folder.u8string();
    if (text.empty()) return std::filesystem::path(nameText);
    // Trailing separators are removed while at least two remain, so "A///" becomes "A/". The text
    // never becomes empty, because removal stops with one separator left.
    while (endsWithTwoSeparators(text) && !isNetworkPrefix(text))
        text.pop_back();
    // A root such as "/" or "C:\" already ends in a separator, so "/" with "b" gives "/b".
    if (!isSeparator(text.back()))
        text += static_cast<char8_t>(std::filesystem::path::preferred_separator);
    return std::filesystem::path(text + nameText);
}

} // namespace brindlemark::filelist
