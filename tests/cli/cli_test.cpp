// Runs the real brindlemark-convert on workbooks the tests write, and reads them back.

#include "cli/run_converter.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sstream>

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

TEST(ConvertCommand, ListsTheConversionsWithTheirPositionsAndFactorsOrFormulas) {
    TemporaryFolder folder;
    const RunResult result = runConverter({"--list"}, folder);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind("0\tInch To Centimeter\t× 2.54\n"
                               "1\tCentimeter To Inch\t× 0.393700787401575 (÷ 2.54)\n",
                               0),
              0u)
        << result.out;
    // The factor as applied: inches to metres is the one pair that divides the other way.
    EXPECT_NE(result.out.find("\n18\tInch To Meter\t× 0.0254000508001016 (÷ 39.37)\n"),
              std::string::npos);
    EXPECT_NE(result.out.find("\n20\tPound To Kilogram\t× 0.45359237\n"), std::string::npos);
    EXPECT_NE(result.out.find("\n36\tCelcius To Fahrenheit\t°F = °C × 9 ÷ 5 + 32\n"),
              std::string::npos);
    EXPECT_NE(result.out.find("\n37\tFahrenheit To Celcius\t°C = (°F − 32) × 5 ÷ 9\n"),
              std::string::npos);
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
    EXPECT_NE(result.out.find(prefix + "A1\tInches\t\tskip\t\t\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(prefix + "A2\t10\t10\tnumeric\t25.4\t\n"), std::string::npos);
    // The full value converted beside the rounded text shown.
    EXPECT_NE(result.out.find(prefix + "B2\t2.7\t2.65\tnumeric\t6.731\t\n"), std::string::npos);
    EXPECT_NE(result.out.find(prefix + "C2\t25.00%\t\tskip\t\t\n"), std::string::npos);
    // Stdout is the listing only: every line has its eight fields; the rest is on stderr.
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7) << line;
    EXPECT_NE(result.err.find(book.string() + ": 2 cells would be converted"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("1 files would be converted, 0 unchanged, 0 failed"),
              std::string::npos)
        << result.err;

    const RunResult changes =
        runConverter({"--position", "0", "--dry-run", "--changes-only", book}, folder);
    ASSERT_EQ(changes.exitCode, 0) << changes.err;
    EXPECT_EQ(changes.out, prefix + "A2\t10\t10\tnumeric\t25.4\t\n" + prefix +
                               "B2\t2.7\t2.65\tnumeric\t6.731\t\n" + book.string() +
                               "\tMy Sheet\tB2\t1\t1\tnumeric\t2.54\t\n" + book.string() +
                               "\tMy Sheet\tC2\t2\t2\tnumeric\t5.08\t\n" + book.string() +
                               "\tMy Sheet\tB5\t3\t3\tnumeric\t7.62\t\n");
    EXPECT_EQ(fileBytes(book), before);
    EXPECT_EQ(runConverter({"--position", "0", "--changes-only", book}, folder).exitCode, 2);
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
    // One line per failed file, naming its path once, then the summary.
    for (const auto& failed : {locked, folder / "Missing.xlsx"}) {
        const auto start = result.err.find(failed.string() + ": ");
        ASSERT_NE(start, std::string::npos) << result.err;
        const std::string line = result.err.substr(start, result.err.find('\n', start) - start);
        EXPECT_EQ(line.find(failed.string(), 1), std::string::npos) << line;
        EXPECT_EQ(line.find("the workbook the workbook"), std::string::npos) << line;
        EXPECT_EQ(line.find("(cell "), std::string::npos) << line; // the cell said once
    }
    EXPECT_NE(result.err.find("1 files converted, 0 unchanged, 2 failed; 5 cells converted in "),
              std::string::npos)
        << result.err;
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
    std::string expected;
    for (int i = 0; i < 6; ++i) {
        const auto book = folder / ("Book" + std::to_string(i) + ".xlsx");
        EXPECT_EQ(cellNumber(book, 0, "A2"), 120.0);
        expected += book.string() + ": 5 cells converted\n";
    }
    // Whole lines, in the order the files were given, whichever job finished first.
    EXPECT_EQ(result.out, expected);
}

TEST(ConvertCommand, UsageErrorsSayWhatIsWrong) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    writeLengths(book);
    const std::string before = fileBytes(book);
    struct Row {
        std::vector<testing::Argument> arguments;
        std::string said; // on stderr
    };
    const std::vector<Row> rows{
        {{book}, "conversion"},
        {{"--conversion", "Inch To Parsec", book}, "Inch To Parsec"},
        {{"--position", "0", "--scope", "block", book}, "--block"},
        {{"--position", "0", "--scope", "block", "--block", "B2:", book}, "B2:"},
        {{"--position", "abc", book}, "\"abc\" is not a number"},
        {{"--position", "38", book}, "38 is not a conversion position"},
        {{"--position", "0", "--scope", "column", book}, "\"column\" is not a scope"},
        {{"--position", "0", "--engine", "excel", book}, "\"excel\" is not an engine"},
        {{"--position", "0", "--jobs", "0", book}, "--jobs"},
        {{"--position", "0", "--frobnicate", book}, "--frobnicate"},
        {{"--position", "0", "--backup", "--output-dir", folder / "out", book},
         "--backup and --output-dir exclude each other"},
        {{"--position", "0"}, "no workbook given"},
    };
    for (const auto& row : rows) {
        const RunResult result = runConverter(row.arguments, folder);
        EXPECT_EQ(result.exitCode, 2) << row.said << "\n" << result.err;
        EXPECT_NE(result.err.find(row.said), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << row.said;
    }
    EXPECT_EQ(fileBytes(book), before);
}

TEST(ConvertCommand, NoArgumentsPrintsTheUsageAndExitsTwo) {
    TemporaryFolder folder;
    const RunResult result = runConverter({}, folder);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Usage:"), std::string::npos) << result.err;
}

TEST(ConvertCommand, HelpDocumentsExitCodesAndRegionalSettingsWithoutInternalMappings) {
    TemporaryFolder folder;
    const RunResult result = runConverter({"--help"}, folder);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("Exit codes:"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  2  the command line was wrong"), std::string::npos);
    EXPECT_NE(result.out.find("regional settings"), std::string::npos);
    EXPECT_NE(result.out.find("workbook|sheet|block"), std::string::npos);
    EXPECT_EQ(result.out.find("->"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("{3,2,1}"), std::string::npos) << result.out;
}

// The README's command-line section and --help describe the same options: each option the
// help lists is in the README, written as a user types it.
TEST(ConvertCommand, EveryOptionTheHelpListsIsInTheReadme) {
    TemporaryFolder folder;
    const RunResult help = runConverter({"--help"}, folder);
    ASSERT_EQ(help.exitCode, 0);
    std::ifstream file(BRINDLEMARK_README, std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << BRINDLEMARK_README;
    const std::string readme{std::istreambuf_iterator<char>(file), {}};
    std::set<std::string> options;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        // Option lines open with the option, "  -r,--recursive" or "  --jobs N".
        const auto start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] != '-') continue;
        std::istringstream names(line.substr(start, line.find(' ', start) - start));
        for (std::string name; std::getline(names, name, ',');)
            options.insert(name);
    }
    EXPECT_GE(options.size(), 17u) << help.out;
    for (const auto& option : options)
        EXPECT_NE(readme.find("`" + option), std::string::npos) << option << " is not in README.md";
}

TEST(ConvertCommand, TakesNamesAsAUserTypesThem) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    struct Row {
        std::vector<testing::Argument> arguments;
        std::size_t sheet;
        const char* cell;
        double expected;
    };
    const std::vector<Row> rows{
        {{"--conversion", "inch to CENTIMETER"}, 0, "A2", 25.4},
        {{"--conversion", "Fahrenheit To Celsius"}, 0, "A2", (10 - 32) / 1.8},
        {{"--conversion", "celsius to fahrenheit"}, 0, "A2", 50},
        {{"--position", "8", "--scope", "BLOCK", "--block", "'my sheet'!B2:B5"}, 1, "B5", 36},
        {{"--position", "8", "--scope", "block", "--block", "LENGTHS!A2"}, 0, "A2", 120},
    };
    for (const auto& row : rows) {
        writeLengths(book);
        auto arguments = row.arguments;
        arguments.push_back(book);
        const RunResult result = runConverter(arguments, folder);
        ASSERT_EQ(result.exitCode, 0) << arguments.front().text << arguments[1].text << result.err;
        EXPECT_NEAR(cellNumber(book, row.sheet, row.cell), row.expected, 1e-9) << arguments[1].text;
    }
    writeLengths(book);
    const RunResult miss = runConverter({"--conversion", "Inch To Centimetre", book}, folder);
    EXPECT_EQ(miss.exitCode, 2);
    EXPECT_NE(miss.err.find("did you mean \"Inch To Centimeter\""), std::string::npos) << miss.err;
    // The listing keeps the chooser's text.
    EXPECT_NE(runConverter({"--list"}, folder).out.find("Fahrenheit To Celcius"),
              std::string::npos);
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ConvertCommand, FoldersGiveTheirWorkbooksButNeverBackupsLocksOrTemporaries) {
    TemporaryFolder folder;
    const auto tree = folder / "tree";
    for (const char* sub : {"sub", ".hidden"})
        std::filesystem::create_directories(tree / sub);
    writeLengths(tree / "A.xlsx");
    writeLengths(tree / "A.bak.xlsx");
    writeText(tree / "~$Other.xlsx", "lock");
    writeText(tree / ".~lock.Other.xlsx#", "lock");
    writeText(tree / ".Other.xlsx.saving-1-abcdef", "temporary");
    writeText(tree / "notes.doc", "words");
    writeLengths(tree / "sub" / "B.xlsx");
    writeText(tree / "sub" / "C.csv", "1,2\n");
    writeLengths(tree / ".hidden" / "H.xlsx");
    const std::string hiddenBefore = fileBytes(tree / ".hidden" / "H.xlsx");
    const std::string backupBefore = fileBytes(tree / "A.bak.xlsx");

    struct Row {
        std::vector<testing::Argument> options;
        std::vector<std::string> converted; // relative to tree, in order
    };
    const std::vector<Row> rows{
        {{}, {"A.xlsx"}},
        {{"--recursive"}, {"A.xlsx", "sub/B.xlsx", "sub/C.csv"}},
        {{"-r", "--pattern", "*.CSV"}, {"sub/C.csv"}},
        {{"-r", "--pattern", "B*", "--pattern", "*.csv"}, {"sub/B.xlsx", "sub/C.csv"}},
    };
    for (const auto& row : rows) {
        std::vector<testing::Argument> arguments{"--position", "8", "--dry-run"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        arguments.push_back(tree);
        const RunResult result = runConverter(arguments, folder);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::string files;
        for (const auto& name : row.converted)
            files += (tree / std::filesystem::path(name).make_preferred()).string() + "\n";
        std::string listed, last;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) {
            const std::string file = line.substr(0, line.find('\t'));
            if (file != last) listed += file + "\n";
            last = file;
        }
        EXPECT_EQ(listed, files) << result.err;
    }
    const RunResult converted = runConverter({"--position", "8", "-r", tree}, folder);
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_EQ(cellNumber(tree / "sub" / "B.xlsx", 0, "A2"), 120.0);
    EXPECT_EQ(fileBytes(tree / "A.bak.xlsx"), backupBefore);
    EXPECT_EQ(fileBytes(tree / ".hidden" / "H.xlsx"), hiddenBefore);
}

TEST(ConvertCommand, AFolderReachedTwiceThroughALinkIsWalkedOnce) {
    TemporaryFolder folder;
    const auto tree = folder / "tree";
    std::filesystem::create_directories(tree / "sub");
    writeLengths(tree / "sub" / "B.xlsx");
    try {
        std::filesystem::create_directory_symlink(tree, tree / "sub" / "back-up");
    } catch (const std::filesystem::filesystem_error& error) {
        GTEST_SKIP() << "no folder links here: " << error.what();
    }
    const RunResult result = runConverter({"--position", "8", "-r", tree}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(cellNumber(tree / "sub" / "B.xlsx", 0, "A2"), 120.0); // converted once
}

TEST(ConvertCommand, ABackupIsNeverReplacedNorConvertedBesideItsOriginal) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    const auto backup = folder / "Lengths.bak.xlsx";
    writeLengths(book);
    const std::string original = fileBytes(book);
    ASSERT_EQ(runConverter({"--position", "8", "--backup", book}, folder).exitCode, 0);
    ASSERT_EQ(runConverter({"--position", "8", "--backup", book}, folder).exitCode, 0);
    EXPECT_EQ(fileBytes(backup), original); // still the true original
    EXPECT_EQ(cellNumber(book, 0, "A2"), 1440.0);

    // As "*.xlsx" expands: the backup beside its original is left alone, and said so.
    RunResult result = runConverter({"--position", "8", backup, book}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fileBytes(backup), original);
    EXPECT_NE(result.err.find(backup.string() + ": skipped, the backup of Lengths.xlsx"),
              std::string::npos)
        << result.err;
    // Named alone, it is converted like any workbook.
    result = runConverter({"--position", "8", backup}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(cellNumber(backup, 0, "A2"), 120.0);
}

} // namespace
} // namespace brindlemark
