/*
 * Tests HandlerSteps, which runs each numbered statement of a click handler so that a thrown
 * exception becomes an Application Error box and the handler goes on with the next statement.
 * locationText and reportText build the report from the failure description, the handler name and
 * the statement number. run() wraps a whole handler and reports an exception escaping between
 * statements with the last statement number. step, test, jumpIf and forLoop each catch failures in
 * their own way: a failed test takes the true arm, a failed jump does not jump, and a failed loop
 * head runs the body once. RecordingDialogService keeps every box so the tests can compare texts.
 */
#include "app/handler_steps.h"
#include "recording_dialog_service.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <vector>

using brindlemark::app::HandlerSteps;
using brindlemark::testing::RecordingDialogService;

namespace {

// The tail every report ends with: the two \r that follow the statement number, then the support
// request.
const QString kEnd = QStringLiteral("\r\rPlease email screenshot of this message to ") +
                     brindlemark::app::kSupportEmail;

// Throws a std::runtime_error whose message becomes the first line of the report.
void fail(const char* description) {
    throw std::runtime_error(description);
}

// Each handler's location ends with a space, which is where reportText appends at line and the
// number.
TEST(HandlerStepsText, LocationTextsOfTheSixHandlers) {
    for (const char* handler : {"PushButton1_Click", "PushButton2_Click", "PushButton3_Click",
                                "PushButton4_Click", "PushButton5_Click", "PushButton7_Click"})
        EXPECT_EQ(HandlerSteps::locationText(handler),
                  QStringLiteral("in Brindlemark11/7/2013.Form1.") + handler + " ");
}

TEST(HandlerStepsText, ReportHasFourLinesWithTheNumberAfterTheLocation) {
    EXPECT_EQ(HandlerSteps::reportText("File not found",
                                       HandlerSteps::locationText("PushButton2_Click"), 114),
              "File not found\r\nin Brindlemark11/7/2013.Form1.PushButton2_Click at line 114" +
                  kEnd);
}

// Steps 100, 102 and 104 each fail and are reported in order as 100 + 2 * i; step 106 still runs,
// so a failing step never stops the handler.
TEST(HandlerSteps, ThreeFailingStepsGiveThreeReportsInOrderAndTheHandlerGoesOn) {
    RecordingDialogService dialogs;
    std::vector<int> ran;
    HandlerSteps::run(dialogs, "PushButton5_Click", [&](HandlerSteps& steps) {
        steps.step(100, [&] {
            ran.push_back(100);
            fail("first");
        });
        steps.step(102, [&] {
            ran.push_back(102);
            fail("second");
        });
        steps.step(104, [&] {
            ran.push_back(104);
            fail("third");
        });
        steps.step(106, [&] { ran.push_back(106); });
    });
    EXPECT_EQ(ran, (std::vector<int>{100, 102, 104, 106}));
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    const char* descriptions[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dialogs.boxes[i].title, "Application Error");
        EXPECT_EQ(dialogs.boxes[i].style, 48);
        EXPECT_EQ(dialogs.boxes[i].text,
                  HandlerSteps::reportText(descriptions[i],
                                           HandlerSteps::locationText("PushButton5_Click"),
                                           100 + 2 * i));
    }
}

// Used without run(): a failed test returns true so its step runs, while a failed jumpIf returns
// false so 158 is never recorded; each failure still gets its own box.
TEST(HandlerSteps, AFailedTestRunsTheTrueArmAndAFailedJumpDoesNotJump) {
    RecordingDialogService dialogs;
    std::vector<int> ran;
    HandlerSteps steps(dialogs, "PushButton2_Click");
    if (steps.test(122, [&]() -> bool { throw std::runtime_error("no option"); }))
        steps.step(124, [&] { ran.push_back(124); });
    if (steps.jumpIf(102, [&]() -> bool { throw std::runtime_error("no list"); }))
        ran.push_back(158);
    steps.step(104, [&] { ran.push_back(104); });
    EXPECT_EQ(ran, (std::vector<int>{124, 104}));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_TRUE(dialogs.boxes[0].text.contains("at line 122\r\r"));
    EXPECT_TRUE(dialogs.boxes[1].text.contains("at line 102\r\r"));
}

// The routine stops at its throw, so routine end is never recorded, and the report carries the
// number of the step that called it.
TEST(HandlerSteps, AFailureInsideACalledRoutineAbandonsItAndReportsTheCallingStep) {
    RecordingDialogService dialogs;
    std::vector<std::string> ran;
    auto routine = [&] {
        ran.push_back("routine start");
        fail("Workbook locked");
        ran.push_back("routine end");
    };
    HandlerSteps steps(dialogs, "PushButton2_Click");
    steps.step(140, routine);
    steps.step(142, [&] { ran.push_back("142"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"routine start", "142"}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Workbook locked\r\n"));
    EXPECT_TRUE(dialogs.boxes[0].text.contains("PushButton2_Click at line 140\r\r"));
}

TEST(HandlerSteps, LoopsRunTheirBodyPerCounterAndOnceAfterAFailedHead) {
    RecordingDialogService dialogs;
    std::vector<int> counters;
    HandlerSteps steps(dialogs, "PushButton1_Click");
    // Head 122, end 134, count 3: the body gets 1, 2 and 3, and the current step is left at the
    // end number.
    steps.forLoop(
        122, 134, [] { return 3; }, [&](int i) { counters.push_back(i); });
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(steps.currentStep(), 134);
    EXPECT_TRUE(dialogs.boxes.empty());

    counters.clear();
    // When the count throws, the body still runs once with 1, and the head's number is reported.
    steps.forLoop(
        122, 134, []() -> int { throw std::runtime_error("no parts"); },
        [&](int i) { counters.push_back(i); });
    EXPECT_EQ(counters, (std::vector<int>{1}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.contains("at line 122\r\r"));

    counters.clear();
    // A count of 0 runs the body no times and reports nothing.
    steps.forLoop(
        122, 134, [] { return 0; }, [&](int i) { counters.push_back(i); });
    EXPECT_TRUE(counters.empty());
}

TEST(HandlerSteps, AFailedLastStepEndsTheHandlerAndEscapesAreReportedWithTheCurrentNumber) {
    RecordingDialogService dialogs;
    bool after = false;
    // A failure in the only step is reported once, and the handler simply ends.
    HandlerSteps::run(dialogs, "PushButton3_Click",
                      [&](HandlerSteps& steps) { steps.step(100, [] { fail("Out of memory"); }); });
    EXPECT_EQ(dialogs.boxes.size(), 1u);

    // A failure between numbered statements still reaches the report and ends the handler.
    HandlerSteps::run(dialogs, "PushButton7_Click", [&](HandlerSteps& steps) {
        steps.step(100, [] {});
        fail("between steps");
        after = true;
    });
    EXPECT_FALSE(after);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_TRUE(dialogs.boxes[1].text.contains("PushButton7_Click at line 100\r\r"));

    // A thrown value that is not a std::exception is reported as Unknown failure with statement 0,
    // since no step had run.
    HandlerSteps::run(dialogs, "PushButton7_Click", [](HandlerSteps&) { throw 42; });
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_TRUE(dialogs.boxes[2].text.startsWith("Unknown failure\r\n"));
    EXPECT_TRUE(dialogs.boxes[2].text.contains("at line 0\r\r"));
}

// A run over two files written with HandlerSteps, the first file missing: each step that needs
// the missing workbook fails in turn and the second file is still converted.
TEST(HandlerSteps, ARunOverTwoFilesReportsEveryStepTheMissingFileBreaks) {
    RecordingDialogService dialogs;
    const std::vector<std::string> files{"missing.xlsx", "good.xlsx"};
    std::vector<std::string> converted;
    HandlerSteps::run(dialogs, "PushButton2_Click", [&](HandlerSteps& steps) {
        steps.forLoop(
            108, 146, [&] { return static_cast<int>(files.size()); },
            [&](int i) {
                std::optional<std::string> application; // emptied for every file
                std::optional<std::string> workbook;
                std::string path;
                // Statement 110 picks the file for this pass; the loop counter starts at 1, hence
                // i - 1.
                steps.step(110, [&] { path = files.at(i - 1); });
                steps.step(114, [&] {
                    if (path == "missing.xlsx") fail("missing.xlsx: no such file");
                    application = path;
                });
                // For the missing file, application is still empty, so value() throws and workbook
                // stays empty as well.
                steps.step(118, [&] { workbook = application.value(); });
                // The test itself never fails, so both files reach 124, where the missing file's
                // empty workbook throws again.
                if (steps.test(122, [] { return true; })) {
                    steps.step(124, [&] { converted.push_back(workbook.value()); });
                }
                // 142 and 144 read the same empty optionals, so they fail for the missing file
                // only.
                steps.step(142, [&] { (void)workbook.value(); });
                steps.step(144, [&] { (void)application.value(); });
            });
        steps.step(154, [] {});
    });
    std::vector<QString> lines;
    // Keeps the text between at line and the next \r, which is the statement number.
    for (const auto& box : dialogs.boxes)
        lines.push_back(box.text.section("at line ", 1).section('\r', 0, 0));
    // Five reports, all for the missing file and none for good.xlsx, which alone is converted.
    EXPECT_EQ(lines, (std::vector<QString>{"114", "118", "124", "142", "144"}));
    EXPECT_EQ(converted, (std::vector<std::string>{"good.xlsx"}));
}

} // namespace
