/*
 * Checks ConversionProgressDialog over a known number of files. showFile sets the "File n of
 * total" counter and the file name, and showFinishedFiles moves the bar. Cancel and Escape raise
 * the canceled signal a single time, and neither closes the window.
 */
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
    // Only the file name is shown, without its folder.
    EXPECT_EQ(dialog.fileText(), "Lengths.xlsx");
    // The bar counts finished files, so it stands at 1 while file 2 is shown.
    EXPECT_EQ(dialog.progressValue(), 1);
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(dialog.wasCanceled());
}

TEST(ConversionProgressDialog, CancelIsAcknowledgedAtOnceAndAskedOnlyOnce) {
    ConversionProgressDialog dialog(4);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy canceled(&dialog, &ConversionProgressDialog::canceled);
    dialog.showFile(2, "b.xlsx");
    QTest::mouseClick(&dialog.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.wasCanceled());
    EXPECT_EQ(canceled.count(), 1);
    // After one cancel the button is disabled and relabelled, so it cannot ask again.
    EXPECT_FALSE(dialog.cancelButton().isEnabled());
    EXPECT_EQ(dialog.cancelButton().text(), QStringLiteral("Cancelling…"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Escape after the button click does not emit a second cancel.
    EXPECT_EQ(canceled.count(), 1);
}

TEST(ConversionProgressDialog, EscapeAsksToStopWithoutClosingTheWindow) {
    ConversionProgressDialog dialog(2);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.wasCanceled());
    // The window stays open after Escape, so the conversion can finish its current step.
    EXPECT_TRUE(dialog.isVisible());
}

TEST(ConversionProgressDialog, TheBarFollowsTheFilesDone) {
    ConversionProgressDialog dialog(3);
    dialog.show();
    for (int number = 1; number <= 3; ++number) {
        dialog.showFile(number, QString::number(number) + ".xlsx");
        EXPECT_EQ(dialog.progressValue(), number - 1);
        // Marking file n finished moves the bar to n; after the last file it stands at the total,
        // 3.
        dialog.showFinishedFiles(number);
    }
    EXPECT_EQ(dialog.counterText(), "File 3 of 3");
    EXPECT_EQ(dialog.progressValue(), 3);
}

} // namespace
} // namespace brindlemark::app
