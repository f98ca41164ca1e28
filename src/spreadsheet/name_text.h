#pragma once
// Names as messages show them and as spreadsheets compare them: file paths in double quotes,
// and sheet names, part names and extensions compared without regard to ASCII case (bytes
// of other characters, UTF-8 included, compare as they are).

#include "platform/path_text.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

namespace brindlemark::spreadsheet {

// "/data/Book.xlsx" with its double quotes.
inline std::string quoted(const std::filesystem::path& path) {
    return "\"" + platform::utf8(path) + "\"";
}

inline char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string asciiLower(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return asciiLower(c); });
    return folded;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

} // namespace brindlemark::spreadsheet
