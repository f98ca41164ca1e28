// The command line on Windows: the read-only attribute, and a workbook another program holds
// open without letting others replace it, which is left as it was with a message saying so.

#include "../support/held_open_windows.h"
#include "cli/run_converter.h"
#include "file_access.h"

#include <gtest/gtest.h>
#include <set>
#include <windows.h>

namespace brindlemark {
namespace {

namespace fs = std::filesystem;
using spreadsheet::ooxml::testing::fileBytes;
using spreadsheet::ooxml::testing::TemporaryFolder;
using testing::cellNumber;
using testing::HeldOpen;
using testing::namesIn;
using testing::runConverter;
using testing::RunResult;
using testing::writeLengths;

TEST(ConvertSafetyWindows, AReadOnlyWorkbookIsRefusedUntouched) {
    TemporaryFolder folder;
    const auto book = folder / "Read only.xlsx";
    writeLengths(book);
    testing::makeReadOnly(book);
    const std::string before = fileBytes(book);

    const RunResult result = runConverter({"--position", "0", book}, folder);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_NE(
        result.err.find(platform::utf8(book) +
                        ": Cannot save the workbook: the file is read-only (read-only attribute)"),
        std::string::npos)
        << result.err;
    EXPECT_EQ(fileBytes(book), before);
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Read only.xlsx"});
}

TEST(ConvertSafetyWindows, AWorkbookAnotherProgramHoldsOpenIsLeftAsItWas) {
    TemporaryFolder folder;
    const auto book = folder / "Held.xlsx";
    writeLengths(book);
    const std::string before = fileBytes(book);
    RunResult result;
    {
        const HeldOpen other(book, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(other.holds());
        result = runConverter({"--position", "0", book}, folder);
    }
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_NE(result.err.find("another program has the file open"), std::string::npos)
        << result.err;
    EXPECT_EQ(fileBytes(book), before);
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Held.xlsx"});
}

// A program that lets others delete the file while it reads (FILE_SHARE_DELETE) does not
// stop the save; it goes on reading the file it opened.
TEST(ConvertSafetyWindows, AWorkbookOpenedWithDeleteSharingIsReplaced) {
    TemporaryFolder folder;
    const auto book = folder / "Shared.xlsx";
    writeLengths(book);
    RunResult result;
    {
        const HeldOpen other(book, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        ASSERT_TRUE(other.holds());
        result = runConverter({"--position", "0", book}, folder);
    }
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(cellNumber(book, 0, "A2"), 25.4);
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Shared.xlsx"});
}

} // namespace
} // namespace brindlemark
