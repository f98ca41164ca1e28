#pragma once
// Pieces of runProgram that every system shares.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace brindlemark::testing::detail {

inline std::string capturedText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Windows programs end lines with "\r\n" in text mode; tests compare "\n".
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
    return plain;
}

} // namespace brindlemark::testing::detail
