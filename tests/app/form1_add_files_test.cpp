// "Add Excel Files", "Add All Excel Files In Folder" and "Load Sample/Example Files" with
// scripted dialogs over real folders.

#include "folder_tree.h"
#include "form1_fixture.h"
#include "test_workbooks.h"

#include <QPushButton>
#include <unistd.h>

namespace brindlemark::testing {
namespace {

using AddFilesOnForm = Form1Fixture;

TEST_F(AddFilesOnForm, FileDialogAppendsTheChosenPathsInTheDialogsOrder) {
    app::Form1& window = startForm();
    window.fileList().append("/earlier.xlsx");
    dialogs.fileAnswers = {{"/data/c.xlsx", "/data/a.xls", "/data/b.xlsm"}, {"/data/one.xlsx"}};
    window.controls().PushButton1->click();
    window.controls().PushButton1->click();
    EXPECT_EQ(listed(), (std::vector<QString>{"/earlier.xlsx", "/data/c.xlsx", "/data/a.xls",
                                              "/data/b.xlsm", "/data/one.xlsx"}));
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_EQ(dialogs.fileDialogs[0].first, "Add File(s) - Hold Ctrl to select multiple files");
    EXPECT_EQ(dialogs.fileDialogs[0].second, "Excel Files (*.xl*)");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(AddFilesOnForm, CancellingTheFileDialogAppendsNothingAndSaysNothing) {
    app::Form1& window = startForm();
    window.controls().PushButton1->click();
    EXPECT_EQ(window.fileList().count(), 0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(AddFilesOnForm, FolderRouteWalksLevelByLevelSkippingLockFilesHiddenFoldersAndLoops) {
    const auto a = folder() / "A";
    const std::vector<std::filesystem::path> expected = makeTree(a);
    app::Form1& window = startForm();
    dialogs.inputAnswers = {"xl*"};
    dialogs.folderAnswers = {qPath(a)};
    window.controls().PushButton5->click();

    EXPECT_EQ(listed(), asList(expected));
    ASSERT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_EQ(dialogs.inputs[0].text, "Enter file extension to load:\r\r(* for all files, txt for "
                                      "all txt files, doc for all doc files, etc.)");
    EXPECT_EQ(dialogs.inputs[0].title, "Brindlemark");
    EXPECT_EQ(dialogs.proposals[0], "xl*");
    EXPECT_EQ(dialogs.folderPrompts, std::vector<QString>{"Please select folder:"});
    EXPECT_EQ(stored("Extension"), "xl*");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(window.pointerState(), app::pointer::kDefault);
}

TEST_F(AddFilesOnForm, FolderRouteUsesTheTypedExtensionAndKeepsDuplicates) {
    const auto a = folder() / "Books";
    touch(a / "Book1.xls");
    touch(a / "~$Book1.xls");
    touch(a / "Notes.XLS");
    touch(a / "Book2.xlsx");
    app::Form1& window = startForm();
    dialogs.inputAnswers = {"xls", "xls"};
    dialogs.folderAnswers = {qPath(a) + "/", qPath(a)};
    window.controls().PushButton5->click();
    window.controls().PushButton5->click();
    std::vector<QString> names;
    for (const QString& path : listed()) {
        EXPECT_FALSE(path.contains("//")) << path.toStdString();
        names.push_back(QFileInfo(path).fileName());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{"Book1.xls", "Book1.xls", "Notes.XLS", "Notes.XLS"}));
    EXPECT_EQ(stored("Extension"), "xls");
}

TEST_F(AddFilesOnForm, CancelledExtensionStoresNothingAndCancelledFolderKeepsTheExtension) {
    app::Form1& window = startForm();
    window.controls().PushButton5->click(); // the box answers empty: cancelled
    EXPECT_EQ(stored("Extension"), "<absent>");
    EXPECT_TRUE(dialogs.folderPrompts.empty());
    dialogs.inputAnswers = {"txt"};
    window.controls().PushButton5->click(); // the folder picker is cancelled
    EXPECT_EQ(stored("Extension"), "txt");
    EXPECT_EQ(window.fileList().count(), 0);
    EXPECT_EQ(window.pointerState(), app::pointer::kDefault);
}

TEST_F(AddFilesOnForm, AnUnreadableFolderIsReportedAndTheRestIsStillListed) {
    if (::geteuid() == 0) GTEST_SKIP() << "every folder is readable for root";
    const auto a = folder() / "A";
    touch(a / "a.xlsx");
    touch(a / "Closed" / "x.xlsx");
    touch(a / "Open" / "o.xlsx");
    std::filesystem::permissions(a / "Closed", std::filesystem::perms::none);
    app::Form1& window = startForm();
    dialogs.inputAnswers = {"xlsx"};
    dialogs.folderAnswers = {qPath(a)};
    window.controls().PushButton5->click();
    std::filesystem::permissions(a / "Closed", std::filesystem::perms::owner_all);
    EXPECT_EQ(listed(), asList({a / "a.xlsx", a / "Open" / "o.xlsx"}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.contains("Closed"));
    EXPECT_TRUE(dialogs.boxes[0].text.contains("PushButton5_Click at line 114"));
}

TEST_F(AddFilesOnForm, SamplesAreListedAndYesOpensTheirFolder) {
    putBesideProgram("Samples/Lengths.xlsx", "x");
    putBesideProgram("Samples/~$Lengths.xlsx", "x");
    putBesideProgram("Samples/Deeper/Skipped.xlsx", "x");
    app::Form1& window = startForm();
    dialogs.answers = {app::box::kAnswerYes};
    window.controls().PushButton4->click();

    std::vector<QString> names;
    for (const QString& path : listed()) {
        EXPECT_TRUE(path.startsWith(programFolder() + "/Samples/")) << path.toStdString();
        names.push_back(QFileInfo(path).fileName());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{"Lengths.xlsx", "~$Lengths.xlsx"}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Would you like this software to open the folder where these sample files are "
              "stored (so that you can view them before working with them)?");
    EXPECT_EQ(dialogs.boxes[0].style, app::box::kYesNo);
    EXPECT_EQ(dialogs.boxes[0].title, "Brindlemark");
    ASSERT_EQ(openedUrls.size(), 1u);
    EXPECT_EQ(openedUrls[0], QUrl::fromLocalFile(programFolder() + "/Samples"));
}

TEST_F(AddFilesOnForm, WithoutSamplesNothingIsListedTheQuestionIsAskedAndNoOpensNothing) {
    app::Form1& window = startForm();
    window.controls().PushButton4->click(); // answered No
    EXPECT_EQ(window.fileList().count(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].style, app::box::kYesNo);
    EXPECT_TRUE(openedUrls.empty());
}

} // namespace
} // namespace brindlemark::testing
