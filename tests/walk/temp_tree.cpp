#include "temp_tree.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace brindlemark::filelist::testing {

TempTree::TempTree() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("bm-walk-" + std::to_string(seed()));
        if (fs::create_directory(candidate)) {
            root_ = candidate;
            return;
        }
    }
    throw std::runtime_error("Cannot create a temporary folder in " +
                             fs::temp_directory_path().string());
}

TempTree::~TempTree() {
    std::error_code error;
    // Folders a test made unreadable must be opened up again before they can be removed.
    for (auto it = fs::recursive_directory_iterator(
             root_, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(root_, error);
}

fs::path TempTree::folder(const std::string& relative) const {
    const fs::path path = root_ / relative;
    fs::create_directories(path);
    return path;
}

fs::path TempTree::file(const std::string& relative) const {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << relative;
    return path;
}

std::vector<std::string> listingOrder(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

bool permissionsAreEnforced() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() != 0;
#endif
}

} // namespace brindlemark::filelist::testing
