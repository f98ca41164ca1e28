// Processes by number: this one runs, one that has ended is known to have ended.

#include "child_process.h"
#include "platform/process.h"

#include <gtest/gtest.h>

namespace brindlemark::platform {
namespace {

TEST(Process, ThisProcessHasNotEnded) {
    EXPECT_NE(currentProcessId(), 0u);
    EXPECT_FALSE(processHasEnded(currentProcessId()));
    EXPECT_FALSE(processHasEnded(0)); // no number: nothing is known to have ended
}

TEST(Process, AProcessThatEndedIsKnownToHaveEnded) {
    // This test program itself, asked only for its list of tests.
    const auto run =
        ::brindlemark::testing::runProgram(BRINDLEMARK_TEST_PROGRAM, {"--gtest_list_tests"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("AProcessThatEndedIsKnownToHaveEnded"), std::string::npos);
    EXPECT_TRUE(processHasEnded(static_cast<ProcessId>(run.processId)));
}

} // namespace
} // namespace brindlemark::platform
