// --output-dir: converted copies in another folder, in the layout of what was walked.

#include "cli/run_converter.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace brindlemark {
namespace {

using spreadsheet::ooxml::testing::fileBytes;
using spreadsheet::ooxml::testing::TemporaryFolder;
using spreadsheet::ooxml::testing::WorkbookBuilder;
using testing::cellNumber;
using testing::runConverter;
using testing::RunResult;
using testing::writeLengths;

// Every file below folder, as paths relative to it with '/' between the parts.
std::set<std::string> filesBelow(const std::filesystem::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(entry.path().lexically_relative(folder).generic_string());
    return files;
}

TEST(ConvertOutput, WritesConvertedCopiesInTheWalkedLayoutAndLeavesOriginalsAlone) {
    TemporaryFolder folder;
    const auto tree = folder / "tree";
    std::filesystem::create_directories(tree / "sub" / "deeper");
    writeLengths(tree / "A.xlsx");
    writeLengths(tree / "sub" / "deeper" / "B.xlsx");
    WorkbookBuilder()
        .sheet({"Words", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>none</t></is></c></row>)"})
        .writeTo(tree / "sub" / "Words.xlsx");
    // The temporary stream closes at the end of the statement, so these bytes are on disk before
    // the converter runs; this input is text, not a workbook.
    std::ofstream(tree / "sub" / "Broken.xlsx", std::ios::binary) << "not a workbook";
    const auto alone = folder / "Alone.xlsx";
    writeLengths(alone);
    // The bytes of every input are recorded here so the test can show afterwards that no original
    // was touched.
    std::map<std::string, std::string> before;
    for (const auto& name : filesBelow(tree))
        before[name] = fileBytes(tree / name);
    const std::string aloneBefore = fileBytes(alone);

    const auto out = folder / "out";
    // -r walks tree and keeps its layout under out; Alone.xlsx is named on its own and lands at
    // the top of out, beside A.xlsx.
    const RunResult run =
        runConverter({"--position", "8", "-r", "--output-dir", out, tree, alone}, folder);
    EXPECT_EQ(run.exitCode, 1) << run.err; // Broken.xlsx fails
    EXPECT_NE(run.err.find("Broken.xlsx"), std::string::npos) << run.err;

    // Every input but the failed one, nothing half-written beside them.
    EXPECT_EQ(filesBelow(out), (std::set<std::string>{"A.xlsx", "Alone.xlsx", "sub/Words.xlsx",
                                                      "sub/deeper/B.xlsx"}));
    EXPECT_EQ(cellNumber(out / "A.xlsx", 0, "A2"), 120.0);
    EXPECT_EQ(cellNumber(out / "sub" / "deeper" / "B.xlsx", 1, "B5"), 36.0);
    EXPECT_EQ(cellNumber(out / "Alone.xlsx", 0, "A2"), 120.0);
    // A workbook with nothing to convert is still written to the output folder, byte for byte the
    // same as its input.
    EXPECT_EQ(fileBytes(out / "sub" / "Words.xlsx"), before.at("sub/Words.xlsx"));
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(fileBytes(tree / name), bytes) << name;
    EXPECT_EQ(fileBytes(alone), aloneBefore);
    EXPECT_EQ(filesBelow(tree).size(), before.size()); // no backup or temporary left there
}

// With --output-dir set to the folder the book lies in, the copy would take the input's own path,
// so the file is refused with exit code 1 and keeps its bytes.
TEST(ConvertOutput, RefusesAnOutputThatIsTheInputItself) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    writeLengths(book);
    const std::string before = fileBytes(book);
    const RunResult run =
        runConverter({"--position", "8", "--output-dir", folder.path(), book}, folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(book.string() + ": --output-dir is the folder the file lies in"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(fileBytes(book), before);
}

TEST(ConvertOutput, ADryRunWritesNothingIntoTheOutputFolder) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    writeLengths(book);
    const RunResult run = runConverter(
        {"--position", "8", "--dry-run", "--output-dir", folder / "out", book}, folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // A dry run does not even create the output folder; the planned change is listed on standard
    // output as a tab-separated line whose new value is 120.
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
    EXPECT_NE(run.out.find("\tnumeric\t120\t"), std::string::npos) << run.out;
}

} // namespace
} // namespace brindlemark
