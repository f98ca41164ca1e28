#pragma once
// Folder trees on disk for the tests of the folder route and of drops.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brindlemark::testing {

inline void touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "content of " << path.filename().string();
}

// The direct subfolders of folder in the order the directory listing gives them.
inline std::vector<std::string> subfolderNamesInListingOrder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    return names;
}

// The tree A with files in A, A/B, A/C and A/B/D, a lock file "~$...", a hidden folder, a
// hidden file and a link from A/B back up to A. Returns the files every walk must list, in
// walk order: A's files, then B's and C's in the listing's order, then D's.
inline std::vector<std::filesystem::path> makeTree(const std::filesystem::path& a) {
    touch(a / "a.xlsx");
    touch(a / "~$a.xlsx");
    touch(a / ".hidden.xlsx");
    touch(a / "B" / "b.xlsx");
    touch(a / "C" / "c.xlsx");
    touch(a / "B" / "D" / "d.xlsx");
    touch(a / ".secret" / "s.xlsx");
    std::filesystem::create_directory_symlink(a, a / "B" / "up");

    std::vector<std::filesystem::path> expected;
    std::vector<std::filesystem::path> inA;
    for (const auto& entry : std::filesystem::directory_iterator(a))
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with('~'))
            inA.push_back(entry.path());
    expected = inA;
    for (const std::string& name : subfolderNamesInListingOrder(a)) {
        if (name == ".secret") continue;
        expected.push_back(a / name / (name == "B" ? "b.xlsx" : "c.xlsx"));
    }
    expected.push_back(a / "B" / "D" / "d.xlsx");
    return expected;
}

} // namespace brindlemark::testing
