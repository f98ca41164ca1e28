// The folder walk's progress window over a real walk on a worker thread, held at a known point
// so that what the window shows can be looked at.

#include "app/walk/folder_walk_dialog.h"
#include "folder_tree.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace brindlemark::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kPatience = 20000; // ms: each wait ends as soon as its condition holds

TEST(FolderWalkWindow, ShowsTheFolderBeingReadAndTheFilesFoundSoFarUntilCancelStopsTheWalk) {
    QTemporaryDir temp;
    const fs::path top = fs::path(temp.path().toStdString()) / "Data";
    for (int i = 0; i < 10; ++i)
        for (const char* name : {"a.xlsx", "b.xlsx", "c.csv"})
            touch(top / ("folder" + std::to_string(i)) / name);

    // The walk waits once it has found 4 workbooks, until the test lets it go.
    std::atomic<bool> held{false};
    std::promise<void> letGo;
    const std::shared_future<void> goOn = letGo.get_future().share();
    app::FolderWalkJob job([&, goOn](const filelist::WalkObserver& observer) {
        filelist::WalkObserver holding = observer;
        holding.filesFound = [&, observer, goOn](std::size_t count) {
            observer.filesFound(count);
            if (count == 4 && !held.exchange(true)) goOn.wait();
        };
        return filelist::collectFilesByExtension(top, "xlsx", holding);
    });
    auto release = qScopeGuard([&] { letGo.set_value(); }); // before the job waits for the walk
    app::FolderWalkDialog dialog(job, nullptr);
    dialog.show();
    job.start();

    ASSERT_TRUE(QTest::qWaitFor([&] { return held.load(); }, kPatience));
    // The window looks at the walk's progress on its own time.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog.countText() == "4 files found so far"; }, kPatience))
        << dialog.countText().toStdString();
    const fs::path shown = dialog.folderText().toStdU16String();
    EXPECT_EQ(shown.parent_path(), top);
    EXPECT_TRUE(fs::exists(shown / "a.xlsx")) << "the folder whose files were just counted";

    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.cancelButton().setFocus();
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(job.cancelRequested());
    EXPECT_TRUE(dialog.isVisible()) << "the window stays until the walk has stopped";

    release.dismiss();
    letGo.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kPatience));
    const filelist::WalkOutcome outcome = job.takeOutcome();
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.collected.files.empty());
}

} // namespace
} // namespace brindlemark::testing
