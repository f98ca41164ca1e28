// "-": a workbook through standard input and output, as a shell pipeline runs the converter.

#include "cli/run_converter.h"

#include <fstream>
#include <gtest/gtest.h>

namespace brindlemark {
namespace {

using spreadsheet::ooxml::testing::fileBytes;
using spreadsheet::ooxml::testing::TemporaryFolder;
using testing::cellNumber;
using testing::RunResult;
using testing::writeLengths;

// Runs `brindlemark-convert arguments... < input > output` through the shell.
RunResult convertThroughPipe(const std::vector<std::string>& arguments,
                             const std::filesystem::path& input,
                             const std::filesystem::path& output) {
    // sh -c gets the script, then "sh" as $0 and the two paths as $1 and $2; shift 2 leaves the
    // converter and its arguments in "$@", and exec runs it with the redirections, so its exit
    // code becomes the run's.
    std::vector<std::string> words{"-c",
                                   "in=$1; out=$2; shift 2; exec \"$@\" < \"$in\" > \"$out\"",
                                   "sh",
                                   input.string(),
                                   output.string(),
                                   BRINDLEMARK_CONVERT};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return testing::runProgram("/bin/sh", words);
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    // Binary mode writes the text as given, with its \r\n endings, so the tables below reach the
    // converter unchanged on any system.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ConvertPipe, AWorkbookOnStandardInputComesOutConvertedOnStandardOutput) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    writeLengths(book);
    const std::string before = fileBytes(book);
    const auto output = folder / "converted";
    const RunResult run = convertThroughPipe({"--position", "8", "-"}, book, output);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Reading the workbook from standard input leaves the source file byte for byte as it was.
    EXPECT_EQ(fileBytes(book), before);
    // The per-file line and the summary went to stderr, naming the file "-".
    EXPECT_NE(run.err.find("-: 5 cells converted"), std::string::npos) << run.err;
    // The converted bytes are copied to a name ending in .xlsx before cellNumber reads them.
    const auto copy = folder / "copy.xlsx";
    std::filesystem::copy_file(output, copy);
    EXPECT_EQ(cellNumber(copy, 0, "A2"), 120.0);
    EXPECT_EQ(cellNumber(copy, 1, "B5"), 36.0);
}

TEST(ConvertPipe, EachKindIsRecognisedByItsContent) {
    TemporaryFolder folder;
    struct Row {
        std::string input;
        std::vector<std::string> arguments;
        std::string output;
    };
    // Row one is a comma-separated table: under position 8, 10 becomes 120, 2.5 becomes 30 and 3
    // becomes 36, while "abc" and the \r\n endings stay; row two is tab-separated and converted
    // under position 36.
    const std::vector<Row> rows{
        {"10,abc\r\n2.5,3\r\n", {"--position", "8", "-"}, "120,abc\r\n30,36\r\n"},
        {"1\t2\n", {"--position", "36", "-"}, "33.8\t35.6\n"},
        // A dry run writes no workbook: standard output stays empty.
        {"10\n", {"--position", "8", "--dry-run", "-"}, ""},
        // A damaged workbook fails and writes nothing.
        {std::string("PK\x03\x04", 4) + "broken", {"--position", "8", "-"}, ""},
    };
    for (const auto& row : rows) {
        const auto input = folder / "input";
        const auto output = folder / "output";
        writeText(input, row.input);
        const RunResult run = convertThroughPipe(row.arguments, input, output);
        // Only the damaged-workbook row starts with "PK", so it alone expects exit code 1.
        EXPECT_EQ(run.exitCode, row.input.starts_with("PK") ? 1 : 0) << row.input << run.err;
        EXPECT_EQ(fileBytes(output), row.output) << row.input << run.err;
    }
}

TEST(ConvertPipe, ADryRunListsOnStandardErrorAndDashMustBeTheOnlyFile) {
    TemporaryFolder folder;
    const auto input = folder / "input.csv";
    writeText(input, "10\n");
    const RunResult run =
        convertThroughPipe({"--position", "8", "--dry-run", "-"}, input, folder / "output");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // On a dry run the listing goes to standard error, leaving standard output empty; its line
    // names the file "-" and shows 10 planned to become 120.
    EXPECT_NE(run.err.find("-\t"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\t10\t10\tnumeric\t120\t"), std::string::npos) << run.err;

    // Run without the pipe: "-" next to a named file is a usage error, exit code 2.
    const RunResult mixed = testing::runConverter({"--position", "8", "-", input}, folder);
    EXPECT_EQ(mixed.exitCode, 2);
    EXPECT_NE(mixed.err.find("must be the only file"), std::string::npos) << mixed.err;
}

} // namespace
} // namespace brindlemark
