// Runs the real brindlemark-convert on workbooks the tests write, and reads them back.

#include "cli/run_converter.h"

#include <gtest/gtest.h>

namespace brindlemark {
namespace {

using spreadsheet::ooxml::testing::fileBytes;
using spreadsheet::ooxml::testing::SheetContent;
using spreadsheet::ooxml::testing::TemporaryFolder;
using spreadsheet::ooxml::testing::WorkbookBuilder;
using testing::cellNumber;
using testing::runConverter;
using testing::RunResult;
using testing::writeLengths;

TEST(ConvertCommand, ListsTheConversionsWithTheirPositions) {
    TemporaryFolder folder;
    const RunResult result = runConverter({"--list"}, folder);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind("0\tInch To Centimeter\n1\tCentimeter To Inch\n", 0), 0u);
    EXPECT_NE(result.out.find("\n37\tFahrenheit To Celcius\n"), std::string::npos);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 38);
}

TEST(ConvertCommand, ConvertsEachScopeAndSavesInPlace) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    writeLengths(book);
    RunResult result =
        runConverter({"--conversion", "Inch To Centimeter", "--scope", "sheet", book}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("2 cells converted"), std::string::npos) << result.out;
    EXPECT_EQ(cellNumber(book, 0, "A2"), 25.4);
    EXPECT_EQ(cellNumber(book, 0, "B2"), 2.65 * 2.54); // the full value, not the 2.7 shown
    EXPECT_EQ(cellNumber(book, 0, "C2"), 0.25);        // a percentage is left alone
    EXPECT_EQ(cellNumber(book, 1, "B2"), 1.0);         // not the active sheet

    writeLengths(book);
    result = runConverter(
        {"--position", "8", "--scope", "block", "--block", "'My Sheet'!B2:B5", book}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(cellNumber(book, 1, "B2"), 12.0);
    EXPECT_EQ(cellNumber(book, 1, "C2"), 2.0);
    EXPECT_EQ(cellNumber(book, 1, "B5"), 36.0);
    EXPECT_EQ(cellNumber(book, 0, "A2"), 10.0);

    writeLengths(book);
    result = runConverter({"--position", "8", book}, folder); // whole workbook by default
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(cellNumber(book, 0, "A2"), 120.0);
    EXPECT_EQ(cellNumber(book, 1, "C2"), 24.0);
}

TEST(ConvertCommand, DryRunListsDisplayedTextsAndChangesNothing) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    writeLengths(book);
    const std::string before = fileBytes(book);
    const RunResult result = runConverter(
        {"--conversion", "Inch To Centimeter", "--scope", "sheet", "--dry-run", book}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fileBytes(book), before);
    const std::string prefix = book.string() + "\tLengths\t";
    EXPECT_NE(result.out.find(prefix + "A1\tInches\tskip\t\t\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(prefix + "A2\t10\tnumeric\t25.4\t\n"), std::string::npos);
    EXPECT_NE(result.out.find(prefix + "B2\t2.7\tnumeric\t6.731\t\n"), std::string::npos);
    EXPECT_NE(result.out.find(prefix + "C2\t25.00%\tskip\t\t\n"), std::string::npos);
}

TEST(ConvertCommand, AFailedFileIsLeftByteIdenticalAndFailsTheRun) {
    TemporaryFolder folder;
    const auto good = folder / "Good.xlsx";
    const auto locked = folder / "Locked.xlsx";
    writeLengths(good);
    WorkbookBuilder()
        .sheet({"Open", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"})
        .sheet({"Closed", R"(<row r="1"><c r="A1"><v>1</v></c></row>)",
                R"(<sheetProtection sheet="1"/>)"})
        .writeTo(locked);
    const std::string lockedBefore = fileBytes(locked);
    const RunResult result =
        runConverter({"--position", "0", locked, folder / "Missing.xlsx", good}, folder);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(fileBytes(locked), lockedBefore);
    EXPECT_NE(result.err.find(locked.string() + ": "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Missing.xlsx"), std::string::npos) << result.err;
    EXPECT_EQ(cellNumber(good, 0, "A2"), 25.4);
}

TEST(ConvertCommand, BackupKeepsTheOriginalBeside) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    writeLengths(book);
    const std::string before = fileBytes(book);
    const RunResult result = runConverter({"--position", "0", "--backup", book}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fileBytes(folder / "Lengths.bak.xlsx"), before);
    EXPECT_NE(fileBytes(book), before);
}

TEST(ConvertCommand, ParallelJobsConvertEveryFile) {
    TemporaryFolder folder;
    std::vector<testing::Argument> arguments{"--conversion", "Feet To Inch", "--jobs", "3"};
    for (int i = 0; i < 6; ++i) {
        const auto book = folder / ("Book" + std::to_string(i) + ".xlsx");
        writeLengths(book);
        arguments.push_back(book);
    }
    const RunResult result = runConverter(arguments, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cellNumber(folder / ("Book" + std::to_string(i) + ".xlsx"), 0, "A2"), 120.0);
}

TEST(ConvertCommand, UsageErrorsSayWhatIsWrong) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    writeLengths(book);
    const std::string before = fileBytes(book);
    RunResult result = runConverter({book}, folder);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("conversion"), std::string::npos) << result.err;
    result = runConverter({"--conversion", "Inch To Parsec", book}, folder);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("Inch To Parsec"), std::string::npos) << result.err;
    result = runConverter({"--position", "0", "--scope", "block", book}, folder);
    EXPECT_NE(result.exitCode, 0);
    result = runConverter({"--position", "0", "--scope", "block", "--block", "B2:", book}, folder);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("B2:"), std::string::npos) << result.err;
    EXPECT_EQ(fileBytes(book), before);
}

} // namespace
} // namespace brindlemark
