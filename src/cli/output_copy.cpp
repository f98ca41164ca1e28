#include "cli/output_copy.h"

#include "platform/file_replace.h"
#include "platform/path_text.h"
#include "spreadsheet/name_text.h"
#include "spreadsheet/workbook_file.h"

#include <stdexcept>
#include <string>
#include <system_error>

namespace brindlemark::cli {

std::filesystem::path outputPathFor(const std::filesystem::path& outputFolder,
                                    const std::filesystem::path& relative) {
    return outputFolder / relative;
}

void ensureNotTheInput(const std::filesystem::path& input, const std::filesystem::path& target) {
    std::error_code error;
    const bool same = std::filesystem::exists(target, error) &&
                      std::filesystem::equivalent(input, target, error) && !error;
    if (same)
        throw std::runtime_error("--output-dir is the folder the file lies in: its copy would "
                                 "replace the file itself");
}

void makeWorkingCopy(const std::filesystem::path& input, const std::filesystem::path& copy) {
    std::error_code error;
    std::filesystem::copy_file(input, copy, error);
    if (!error)
        std::filesystem::permissions(copy, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, error);
    if (error)
        throw std::runtime_error("cannot copy " + spreadsheet::quoted(input) + " to convert it (" +
                                 error.message() + ")");
}

void placeOutput(const std::filesystem::path& converted, const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error)
        throw std::runtime_error("cannot make the folder " +
                                 spreadsheet::quoted(target.parent_path()) + " for the copy (" +
                                 error.message() + ")");
    spreadsheet::replaceFileAtomically(target, [&](const std::filesystem::path& temporary) {
        platform::copyFileContent(converted, temporary);
    });
}

} // namespace brindlemark::cli
