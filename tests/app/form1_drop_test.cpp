// Drops onto the file list through real drag events and drag data on the list's viewport.

#include "folder_tree.h"
#include "form1_fixture.h"
#include "test_workbooks.h"

#include <unistd.h>

namespace brindlemark::testing {
namespace {

using DropOnList = Form1Fixture;

TEST_F(DropOnList, DroppedFilesAreAppendedUnchangedInTheDropsOrderAsACopy) {
    const auto first = folder() / "notes.txt";
    const auto second = folder() / "~$lock.xlsx";
    const auto third = folder() / "Book.xlsx";
    for (const auto& path : {first, second, third})
        touch(path);
    startForm();
    const auto data = filesData({third, first, second});
    EXPECT_EQ(dragOver(*data), std::make_pair(true, Qt::CopyAction));
    EXPECT_EQ(drop(*data), std::make_pair(true, Qt::CopyAction));
    EXPECT_EQ(listed(), asList({third, first, second}));
    EXPECT_TRUE(std::filesystem::exists(first)) << "the source keeps its files";
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DropOnList, FoldersAreWalkedWholeAroundDroppedFilesAndTwiceWhenDroppedTwice) {
    const auto a = folder() / "A";
    const std::vector<std::filesystem::path> tree = makeTree(a);
    const auto loose = folder() / "loose.csv";
    touch(loose);
    startForm();
    drop(*filesData({a, loose, a}));
    std::vector<std::filesystem::path> expected = tree;
    expected.push_back(loose);
    expected.insert(expected.end(), tree.begin(), tree.end());
    EXPECT_EQ(listed(), asList(expected));
}

TEST_F(DropOnList, DataWithoutLocalFilesIsRefusedAndAddsNothing) {
    startForm();
    QMimeData text;
    text.setText("/tmp/not-a-file-list.xlsx");
    EXPECT_FALSE(dragOver(text).first);
    EXPECT_FALSE(drop(text).first);
    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/Book.xlsx")});
    EXPECT_FALSE(dragOver(remote).first);
    EXPECT_FALSE(drop(remote).first);
    EXPECT_EQ(form->fileList().count(), 0);
}

TEST_F(DropOnList, ASourceThatOnlyMovesIsRefusedAndOneThatLinksGetsALink) {
    const auto book = folder() / "Book.xlsx";
    touch(book);
    startForm();
    const auto data = filesData({book});
    EXPECT_FALSE(drop(*data, Qt::MoveAction).first);
    EXPECT_EQ(form->fileList().count(), 0);
    EXPECT_EQ(drop(*data, Qt::LinkAction | Qt::MoveAction), std::make_pair(true, Qt::LinkAction));
    EXPECT_EQ(listed(), asList({book}));
}

TEST_F(DropOnList, AnUnreadableDroppedFolderIsReportedUnderTheDropHandler) {
    if (::geteuid() == 0) GTEST_SKIP() << "every folder is readable for root";
    const auto a = folder() / "A";
    touch(a / "a.xlsx");
    touch(a / "Closed" / "x.xlsx");
    std::filesystem::permissions(a / "Closed", std::filesystem::perms::none);
    startForm();
    drop(*filesData({a}));
    std::filesystem::permissions(a / "Closed", std::filesystem::perms::owner_all);
    EXPECT_EQ(listed(), asList({a / "a.xlsx"}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(
        "in Brindlemark11/7/2013.Form1.ListView1_OLEDragDrop at line"));
}

} // namespace
} // namespace brindlemark::testing
