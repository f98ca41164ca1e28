#include "filelist/walk/folder_walk.h"
#include "temp_tree.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace brindlemark::filelist {
namespace {

using testing::TempTree;

std::vector<fs::path> walk(const fs::path& start, const WalkObserver& observer = {}) {
    std::vector<fs::path> folders{start};
    CollectSubfolders(folders, /*recurse=*/true, observer);
    return folders;
}

TEST(CollectSubfolders, LevelByLevelInDirectoryOrder) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.folder("A/B");
    tree.folder("A/C");
    tree.folder("A/B/D");
    tree.folder("A/C/E");
    tree.folder("A/B/D/F");

    // The expected order follows the file system's own listing, not name order.
    const auto firstLevel = testing::listingOrder(a);
    ASSERT_EQ(firstLevel.size(), 2u);
    std::vector<fs::path> expected{a, a / firstLevel[0], a / firstLevel[1]};
    for (const auto& parent : firstLevel)
        for (const auto& child : testing::listingOrder(a / parent))
            expected.push_back(a / parent / child);
    expected.push_back(a / "B/D/F");

    EXPECT_EQ(walk(a), expected);
}

TEST(CollectSubfolders, WithoutRecursionOnlyDirectSubfoldersAreAppended) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.folder("A/B/D");
    std::vector<fs::path> folders{a};
    CollectSubfolders(folders, /*recurse=*/false);
    EXPECT_EQ(folders, (std::vector<fs::path>{a, a / "B"}));
}

TEST(CollectSubfolders, AppendsAfterEveryStartingFolder) {
    TempTree tree;
    const fs::path x = tree.folder("X");
    const fs::path y = tree.folder("Y");
    tree.folder("X/x1");
    tree.folder("Y/y1");
    tree.folder("X/x1/x2");
    std::vector<fs::path> folders{x, y};
    CollectSubfolders(folders, true);
    EXPECT_EQ(folders, (std::vector<fs::path>{x, y, x / "x1", y / "y1", x / "x1/x2"}));
}

#ifndef _WIN32
TEST(CollectSubfolders, SkipsHiddenFoldersAndNamesWithQuestionMarkButNotFiles) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.folder("A/.git/objects");
    tree.folder("A/what?");
    tree.folder("A/visible");
    tree.file("A/.hidden-folder-lookalike");
    EXPECT_EQ(walk(a), (std::vector<fs::path>{a, a / "visible"}));
}

TEST(CollectSubfolders, SymbolicLinkCycleIsWalkedOnce) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.folder("A/B/C");
    fs::create_directory_symlink(a, a / "B/C/back-to-A");
    fs::create_directory_symlink(a / "B", a / "alias-of-B");

    const auto folders = walk(a);
    // A, B and C once each: neither link leads to a folder that was not already taken.
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], a);
    EXPECT_NE(std::find(folders.begin(), folders.end(), a / "B/C"), folders.end());
}

TEST(CollectSubfolders, FollowsLinksToFoldersOutsideTheTree) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    const fs::path outside = tree.folder("Outside/Inner");
    fs::create_directory_symlink(tree.root() / "Outside", a / "linked");
    EXPECT_EQ(walk(a), (std::vector<fs::path>{a, a / "linked", a / "linked/Inner"}));
}

TEST(CollectSubfolders, UnreadableFolderIsReportedAndTheRestStillWalked) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.folder("A/B/D");
    tree.folder("A/C/hidden-from-us");
    fs::permissions(a / "C", fs::perms::none);

    std::vector<WalkFailure> failures;
    WalkObserver observer;
    observer.folderFailed = [&](const WalkFailure& failure) { failures.push_back(failure); };
    const auto folders = walk(a, observer);
    EXPECT_NE(std::find(folders.begin(), folders.end(), a / "B/D"), folders.end());
    EXPECT_NE(std::find(folders.begin(), folders.end(), a / "C"), folders.end());

    if (!testing::permissionsAreEnforced())
        GTEST_SKIP() << "running as root: folder permissions are not enforced";
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].folder, a / "C");
    EXPECT_NE(failures[0].message().find((a / "C").string()), std::string::npos);
}
#endif

TEST(CollectSubfolders, StopsAsSoonAsCancelIsAskedAndLeavesTheFoldersAsTheyWere) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    for (int i = 0; i < 20; ++i)
        tree.folder("A/" + std::to_string(i) + "/inner");
    int asked = 0;
    WalkObserver observer;
    observer.cancelRequested = [&] { return ++asked >= 5; };
    std::vector<fs::path> folders{a};
    EXPECT_THROW(CollectSubfolders(folders, /*recurse=*/true, observer), WalkCancelled);
    EXPECT_EQ(asked, 5) << "the walk went on after it was told to stop";
    EXPECT_EQ(folders, std::vector<fs::path>{a});
}

TEST(ListFiles, MatchingFilesInDirectoryOrderWithHiddenFilesAndNoFolders) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.file("A/Book1.xls");
    tree.file("A/.Hidden.xlsx");
    tree.file("A/Notes.txt");
    tree.file("A/UPPER.XLSM");
    tree.folder("A/Folder.xlsx");

    std::vector<std::string> expected;
    for (const auto& name : testing::listingOrder(a))
        if (name != "Notes.txt" && name != "Folder.xlsx") expected.push_back(name);
    EXPECT_EQ(ListFiles(a, "*.xl*"), expected);
    EXPECT_EQ(ListFiles(a, "*.*").size(), 4u);
    EXPECT_EQ(ListFiles(a, "*.txt"), std::vector<std::string>{"Notes.txt"});
    EXPECT_TRUE(ListFiles(a, "*.doc").empty());
}

TEST(ListFiles, StopsAsSoonAsCancelIsAsked) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    for (int i = 0; i < 30; ++i)
        tree.file("A/book" + std::to_string(i) + ".xlsx");
    int asked = 0;
    WalkObserver observer;
    observer.cancelRequested = [&] { return ++asked >= 3; };
    EXPECT_THROW(ListFiles(a, "*.*", observer), WalkCancelled);
    EXPECT_EQ(asked, 3);
}

TEST(ListFiles, MissingFolderThrowsWithItsPath) {
    TempTree tree;
    const fs::path missing = tree.root() / "not-there";
    try {
        ListFiles(missing, "*.*");
        FAIL() << "expected FolderReadError";
    } catch (const FolderReadError& error) {
        EXPECT_EQ(error.failure().folder, missing);
        EXPECT_NE(std::string(error.what()).find("not-there"), std::string::npos);
    }
}

} // namespace
} // namespace brindlemark::filelist
