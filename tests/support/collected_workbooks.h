#pragma once
// Opt-in copy of the workbooks the tests write, for the read-back suite (tests/readback):
// with BRINDLEMARK_COLLECT_WORKBOOKS=<folder> set, every .xlsx, .xlsm, .xltx and .xltm a
// test writes is also copied into that folder. The copy is named after its content, so
// tests running in parallel never clash and a workbook written twice is kept once.

#include "platform/path_text.h"
#include "platform/process.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace brindlemark::testing {

inline void collectWorkbookIfAsked(const std::filesystem::path& workbook) {
    const char* folder = std::getenv("BRINDLEMARK_COLLECT_WORKBOOKS");
    if (folder == nullptr || *folder == '\0') return;
    std::string extension = platform::utf8(workbook.extension());
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".xlsx" && extension != ".xlsm" && extension != ".xltx" &&
        extension != ".xltm")
        return;

    std::ifstream in(workbook, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(bytes));
    const std::filesystem::path target =
        platform::pathFromUtf8(folder) /
        platform::pathFromUtf8(std::string(hash) + "-" + platform::utf8(workbook.filename()));
    // Written beside the target and renamed, so the folder only ever holds whole files.
    std::filesystem::path partial = target;
    partial += ".partial-" + std::to_string(platform::currentProcessId());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    {
        std::ofstream out(partial, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!in || !out)
            throw std::runtime_error("cannot copy " + platform::utf8(workbook) + " to " +
                                     platform::utf8(partial) +
                                     " for BRINDLEMARK_COLLECT_WORKBOOKS");
    }
    std::filesystem::rename(partial, target, error);
    if (error)
        throw std::runtime_error("cannot rename " + platform::utf8(partial) + " to " +
                                 platform::utf8(target) + ": " + error.message());
}

} // namespace brindlemark::testing
