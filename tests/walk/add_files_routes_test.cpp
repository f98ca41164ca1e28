#include "filelist/walk/add_files_routes.h"
#include "temp_tree.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace brindlemark::filelist {
namespace {

using testing::TempTree;

std::vector<std::string> relativeTo(const fs::path& base, const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& path : paths)
        out.push_back(path.lexically_relative(base).generic_string());
    return out;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(FolderRoute, PatternIsStarDotAndTheExtensionAsTyped) {
    EXPECT_EQ(patternForExtension("xls"), "*.xls");
    EXPECT_EQ(patternForExtension("*"), "*.*");
    EXPECT_EQ(patternForExtension("xl*"), "*.xl*");
    EXPECT_EQ(patternForExtension(".xls"), "*..xls");
}

TEST(FolderRoute, FilesOfEachFolderFollowTheFolderOrder) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.folder("A/B");
    tree.folder("A/C");
    tree.file("A/B/D/d.xlsx");
    tree.file("A/a.xlsx");
    tree.file("A/B/b.xls");
    tree.file("A/C/c.xlsm");

    const auto firstLevel = testing::listingOrder(a);
    std::vector<std::string> expected{"a.xlsx"};
    for (const auto& name : firstLevel) {
        if (name == "B") expected.push_back("B/b.xls");
        if (name == "C") expected.push_back("C/c.xlsm");
    }
    expected.push_back("B/D/d.xlsx");

    const auto collected = collectFilesByExtension(a, "xl*");
    EXPECT_TRUE(collected.failures.empty());
    EXPECT_EQ(relativeTo(a, collected.files), expected);
}

TEST(FolderRoute, SkipsLockFilesAndMatchesTheTypedExtensionOnly) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.file("A/Book1.xls");
    tree.file("A/~$Book1.xls");
    tree.file("A/Book2.xlsx");
    tree.file("A/SHOUT.XLS");
    const auto files = relativeTo(a, collectFilesByExtension(a, "xls").files);
    EXPECT_EQ(files.size(), 2u);
    EXPECT_TRUE(contains(files, "Book1.xls"));
    EXPECT_TRUE(contains(files, "SHOUT.XLS"));
}

TEST(FolderRoute, AsteriskListsEveryFileIncludingHiddenButNotHiddenFolders) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.file("A/README");
    tree.file("A/.profile");
    tree.file("A/sub/data.csv");
    tree.file("A/sub/~tmp.csv");
#ifndef _WIN32
    tree.file("A/.cache/secret.xlsx");
#endif
    const auto files = relativeTo(a, collectFilesByExtension(a, "*").files);
    EXPECT_EQ(files.size(), 3u);
    EXPECT_TRUE(contains(files, "README"));
    EXPECT_TRUE(contains(files, ".profile"));
    EXPECT_TRUE(contains(files, "sub/data.csv"));
}

TEST(FolderRoute, NoDoubledSeparatorWhenTheFolderEndsInOne) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.file("A/top.xlsx");
    tree.file("A/sub/low.xlsx");
    fs::path withSeparator = a;
    withSeparator += "/";
    const auto collected = collectFilesByExtension(withSeparator, "xlsx");
    ASSERT_EQ(collected.files.size(), 2u);
    for (const auto& path : collected.files) {
        EXPECT_EQ(path.string().find("//"), std::string::npos) << path;
        EXPECT_TRUE(fs::exists(path)) << path;
    }
}

TEST(FolderRoute, RunTwiceListsEverythingTwice) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.file("A/one.xlsx");
    EXPECT_EQ(collectFilesByExtension(a, "xlsx").files.size(), 1u);
    EXPECT_EQ(collectFilesByExtension(a, "xlsx").files.size(), 1u);
}

#ifndef _WIN32
TEST(FolderRoute, UnreadableFolderIsReportedAndTheOthersListed) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.file("A/a.xlsx");
    tree.file("A/B/b.xlsx");
    tree.file("A/C/c.xlsx");
    tree.file("A/B/D/d.xlsx");
    fs::permissions(a / "C", fs::perms::none);

    const auto collected = collectFilesByExtension(a, "xlsx");
    const auto files = relativeTo(a, collected.files);
    EXPECT_TRUE(contains(files, "a.xlsx"));
    EXPECT_TRUE(contains(files, "B/b.xlsx"));
    EXPECT_TRUE(contains(files, "B/D/d.xlsx"));

    if (!testing::permissionsAreEnforced())
        GTEST_SKIP() << "running as root: folder permissions are not enforced";
    EXPECT_FALSE(contains(files, "C/c.xlsx"));
    ASSERT_EQ(collected.failures.size(), 1u);
    EXPECT_EQ(collected.failures[0].folder, a / "C");
}
#endif

TEST(FolderRoute, FolderRemovedDuringTheWalkIsReportedAndTheRestListed) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.file("A/a.xlsx");
    tree.file("A/B/deep/d.xlsx");
    int calls = 0;
    WalkObserver observer;
    std::vector<WalkFailure> seen;
    // The user deletes B from another window while the walk runs.
    observer.cancelRequested = [&] {
        if (++calls == 4) fs::remove_all(a / "B");
        return false;
    };
    observer.folderFailed = [&](const WalkFailure& failure) { seen.push_back(failure); };

    const auto collected = collectFilesByExtension(a, "xlsx", observer);
    ASSERT_GE(calls, 4);
    EXPECT_EQ(relativeTo(a, collected.files), std::vector<std::string>{"a.xlsx"});
    ASSERT_FALSE(collected.failures.empty());
    EXPECT_EQ(seen.size(), collected.failures.size());
    for (const auto& failure : collected.failures) {
        EXPECT_TRUE(failure.folder == a / "B" || failure.folder == a / "B/deep") << failure.folder;
        EXPECT_NE(failure.message().find(failure.folder.string()), std::string::npos);
    }
}

TEST(FolderRoute, ReportsEachFolderTwiceAndTheFilesFoundSoFarAfterEach) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.file("A/a.xlsx");
    tree.file("A/B/b1.xlsx");
    tree.file("A/B/b2.xlsx");
    tree.file("A/B/notes.txt");
    std::vector<fs::path> entered;
    std::vector<std::size_t> counts;
    WalkObserver observer;
    observer.folderEntered = [&](const fs::path& folder) { entered.push_back(folder); };
    observer.filesFound = [&](std::size_t count) { counts.push_back(count); };
    collectFilesByExtension(a, "xlsx", observer);
    // For its subfolders, then for its files.
    EXPECT_EQ(entered, (std::vector<fs::path>{a, a / "B", a, a / "B"}));
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 3}));
}

TEST(DropRoute, FolderGivesEveryFileOfItsTreeExceptLockFiles) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.file("A/report.pdf");
    tree.file("A/~lock.xlsx");
    tree.file("A/.hidden");
    tree.file("A/sub/book.xlsx");
    const auto files = relativeTo(a, collectDroppedFolder(a).files);
    EXPECT_EQ(files.size(), 3u);
    EXPECT_TRUE(contains(files, "report.pdf"));
    EXPECT_TRUE(contains(files, ".hidden"));
    EXPECT_EQ(files.back(), "sub/book.xlsx");
}

TEST(DropRoute, DroppedPathsKeepTheirOrderAndFilesAreTakenUnchanged) {
    TempTree tree;
    const fs::path a = tree.folder("A");
    tree.file("A/in-a.xlsx");
    const fs::path b = tree.folder("B");
    tree.file("B/in-b.xlsx");
    const fs::path loose = tree.file("~$loose.txt");
    const fs::path missing = tree.root() / "gone.xlsx";

    std::vector<std::size_t> counts;
    WalkObserver observer;
    observer.filesFound = [&](std::size_t count) { counts.push_back(count); };
    const auto collected = collectDroppedPaths({loose, a, missing, b, a}, observer);
    EXPECT_EQ(collected.files, (std::vector<fs::path>{loose, a / "in-a.xlsx", missing,
                                                      b / "in-b.xlsx", a / "in-a.xlsx"}));
    // The count runs on over the whole drop, loose files included.
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 4, 5}));
}

TEST(SamplesRoute, ListsTheSamplesFolderOnlyAndToleratesItsAbsence) {
    TempTree tree;
    const fs::path program = tree.folder("bin");
    EXPECT_TRUE(collectSampleFiles(program).files.empty());
    EXPECT_TRUE(collectSampleFiles(program).failures.empty());

    tree.file("bin/Samples/Lengths.xlsx");
    tree.file("bin/Samples/~$Lengths.xlsx");
    tree.file("bin/Samples/nested/ignored.xlsx");
    const auto files = relativeTo(program, collectSampleFiles(program).files);
    EXPECT_EQ(files.size(), 2u);
    EXPECT_TRUE(contains(files, "Samples/Lengths.xlsx"));
    EXPECT_TRUE(contains(files, "Samples/~$Lengths.xlsx"));
}

} // namespace
} // namespace brindlemark::filelist
