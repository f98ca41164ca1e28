#pragma once
// A folder for one test of the platform layer, removed with what it holds.

#include "platform/folder_tree.h"
#include "platform/unique_names.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace brindlemark::platform::testing {

class Scratch {
  public:
    Scratch() : path_(createUniqueFolder(std::filesystem::temp_directory_path(), "bm-platform-")) {}
    ~Scratch() { removeTree(path_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::filesystem::path& path() const { return path_; }

    // Writes a file in the folder (or below it) and returns its path.
    std::filesystem::path file(const std::filesystem::path& name, const std::string& bytes) const {
        const auto path = path_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

  private:
    std::filesystem::path path_;
};

inline std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::size_t entriesIn(const std::filesystem::path& folder) {
    return entriesOf(folder).size();
}

} // namespace brindlemark::platform::testing
