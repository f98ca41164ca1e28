#include "app/run/conversion_progress_dialog.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace brindlemark::app {
namespace {

TEST(ConversionProgressDialog, ShowsTheFileNumberAndName) {
    ConversionProgressDialog dialog(5);
    dialog.show();
    dialog.showFile(2, "/data/books/Lengths.xlsx");
    EXPECT_EQ(dialog.counterText(), "File 2 of 5");
    EXPECT_EQ(dialog.fileText(), "Lengths.xlsx");
    EXPECT_EQ(dialog.progressValue(), 1);
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(dialog.wasCanceled());
}

// The run's loop as the window drives it: ask before each file, show it, convert it.
int runFiles(ConversionProgressDialog& dialog, const QStringList& files,
             const std::function<void(int)>& convert) {
    int converted = 0;
    for (int i = 0; i < files.size(); ++i) {
        if (dialog.wasCanceled()) break;
        dialog.showFile(i + 1, files[i]);
        convert(i + 1);
        ++converted;
    }
    return converted;
}

TEST(ConversionProgressDialog, CancelStopsAfterTheFileInHand) {
    ConversionProgressDialog dialog(4);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy canceled(&dialog, &ConversionProgressDialog::canceled);

    // The click arrives while file 2 is being shown; file 2 is still finished.
    const int converted = runFiles(dialog, {"a.xlsx", "b.xlsx", "c.xlsx", "d.xlsx"}, [&](int n) {
        if (n == 1)
            QTimer::singleShot(0, &dialog.cancelButton(),
                               [&] { QTest::mouseClick(&dialog.cancelButton(), Qt::LeftButton); });
    });
    EXPECT_EQ(converted, 2);
    EXPECT_TRUE(dialog.wasCanceled());
    EXPECT_EQ(canceled.count(), 1);
    EXPECT_FALSE(dialog.cancelButton().isEnabled());
}

TEST(ConversionProgressDialog, EscapeAsksToStopWithoutClosingTheWindow) {
    ConversionProgressDialog dialog(2);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.wasCanceled());
    EXPECT_TRUE(dialog.isVisible());
}

TEST(ConversionProgressDialog, RunWithoutCancelConvertsEveryFile) {
    ConversionProgressDialog dialog(3);
    dialog.show();
    EXPECT_EQ(runFiles(dialog, {"a", "b", "c"}, [](int) {}), 3);
    EXPECT_EQ(dialog.counterText(), "File 3 of 3");
}

} // namespace
} // namespace brindlemark::app
