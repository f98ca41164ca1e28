#pragma once
// A temporary folder for one test, removed (permissions restored first) when the test ends.

#include <filesystem>
#include <string>
#include <vector>

namespace brindlemark::filelist::testing {

class TempTree {
  public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path folder(const std::string& relative) const; // created
    std::filesystem::path file(const std::string& relative) const;   // created, small content

  private:
    std::filesystem::path root_;
};

// The entries of folder in the order the file system lists them.
std::vector<std::string> listingOrder(const std::filesystem::path& folder);

bool permissionsAreEnforced();

} // namespace brindlemark::filelist::testing
