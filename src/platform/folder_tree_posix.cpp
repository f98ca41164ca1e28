/*
 * Lists and removes folders on POSIX through std::filesystem with error codes, so neither call
 * throws. An error part way through a listing ends it with the entries found so far.
 */
#include "platform/folder_tree.h"

namespace brindlemark::platform {

std::vector<std::filesystem::path> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        entries.push_back(entry->path());
    return entries;
}

void removeTree(const std::filesystem::path& path) noexcept {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace brindlemark::platform
