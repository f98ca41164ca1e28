// The command line against hostile or awkward input: odd paths, files that are no workbook,
// leftovers of killed saves and parallel jobs on one file. Whatever happens, a file is
// either converted whole or left byte for byte as it was. What differs by system (access
// rights, files other programs hold open) is in cli_safety_posix_test.cpp and
// cli_safety_windows_test.cpp.

#include "cli/run_converter.h"
#include "file_access.h"
#include "ooxml/zip_bomb.h"
#include "platform/file_identity.h"
#include "platform/folder_tree.h"
#include "platform/process.h"

#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <set>

namespace brindlemark {
namespace {

namespace fs = std::filesystem;
using spreadsheet::ooxml::testing::fileBytes;
using spreadsheet::ooxml::testing::TemporaryFolder;
using spreadsheet::ooxml::testing::WorkbookBuilder;
using spreadsheet::ooxml::testing::writeFile;
using testing::Argument;
using testing::cellNumber;
using testing::runConverter;
using testing::RunResult;
using testing::writeLengths;

// What a folder holds, less the converter's captured error output.
std::set<std::string> namesWithoutErrorOutput(const fs::path& folder) {
    std::set<std::string> names = testing::namesIn(folder);
    names.erase("stderr.txt");
    return names;
}

// A folder and a workbook name in it, both in UTF-8.
struct UnusualPath {
    const char* label;
    std::string folder;
    std::string name;
};

// The label names the case in test names and messages.
void PrintTo(const UnusualPath& value, std::ostream* out) {
    *out << value.label;
}

class UnusualPaths : public ::testing::TestWithParam<UnusualPath> {};

TEST_P(UnusualPaths, ConvertLikeAnyOther) {
    TemporaryFolder folder;
    // Paths are kept as UTF-8 text in the cases and turned into paths only here.
    const auto where = folder.path() / platform::pathFromUtf8(GetParam().folder);
    fs::create_directories(where);
    const auto book = where / platform::pathFromUtf8(GetParam().name);
    writeLengths(book);
    const RunResult result = runConverter({"--position", "0", book}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The expected line is built with platform::utf8, the form in which the converter prints the
    // path.
    EXPECT_NE(result.out.find(platform::utf8(book) + ": 5 cells converted"), std::string::npos)
        << result.out;
    EXPECT_EQ(cellNumber(book, 0, "A2"), 25.4);
    EXPECT_EQ(platform::entriesOf(where), std::vector<fs::path>{book}); // nothing beside it
}

// Windows programs see more than 260 characters only through the API's long form.
std::string longFolder() {
    // Starts from "long" (4 characters) and adds 41-character parts until 300 is passed: after 7
    // parts the length is 291, so an eighth makes 332, before the temporary folder is even in
    // front.
    std::string path = "long";
    while (path.size() < 300)
        path += "/a folder with a name of forty characters";
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnusualPaths,
    ::testing::Values(UnusualPath{"NonAscii", "Maße ✓", "Längen Ω – 長さ.xlsx"},
                      UnusualPath{"LongerThan260", longFolder(), "Lengths.xlsx"},
                      UnusualPath{"LongAndNonAscii", longFolder() + "/Maße", "長さ.xlsx"},
                      UnusualPath{"Punctuation", "spaces & 'quotes' 100%",
                                  "Tom's book (1) ^2.xlsx"}));

TEST(ConvertSafety, ThingsThatAreNoWorkbookAreNamedAndLeftAlone) {
    TemporaryFolder folder;
    writeLengths(folder / "whole.xlsx");
    const std::string whole = fileBytes(folder / "whole.xlsx");
    writeFile(folder / "empty.xlsx", "");
    writeFile(folder / "notes.xlsx", "Length,Width\n10,20\n");
    // The first half of a valid workbook, cut off in the middle.
    writeFile(folder / "cut.xlsx", whole.substr(0, whole.size() / 2));
    spreadsheet::ooxml::testing::writeZipBomb(folder / "bomb.xlsx");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"empty.xlsx", "the file is empty"},
        {"notes.xlsx", "it is a text file, not a .xlsx workbook"},
        {"cut.xlsx", "damaged or truncated"},
        {"bomb.xlsx", "would expand to more than the 2048 MB this program opens"},
        {"gone.xlsx", "does not exist"},
    };
    std::vector<Argument> arguments{"--position", "0"};
    std::map<std::string, std::string> before;
    for (const auto& [name, cause] : expected) {
        arguments.push_back(folder / name);
        // Only files that exist get a snapshot; gone.xlsx is named on the command line but never
        // created.
        if (fs::is_regular_file(folder / name)) before[name] = fileBytes(folder / name);
    }
    const auto namesBefore = namesWithoutErrorOutput(folder.path());

    const RunResult result = runConverter(arguments, folder);
    EXPECT_EQ(result.exitCode, 1);
    for (const auto& [name, cause] : expected) {
        // Each cause is looked for only within its own file's line of standard error, from "path:
        // " to the next newline or the end, so one file's message cannot pass for another's.
        const auto line = result.err.find((folder / name).string() + ": ");
        ASSERT_NE(line, std::string::npos) << name << "\n" << result.err;
        const auto lineEnd = result.err.find('\n', line);
        EXPECT_NE(result.err.substr(line, lineEnd - line).find(cause), std::string::npos)
            << result.err;
    }
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(fileBytes(folder / name), bytes) << name;
    // No name appeared in the folder or vanished from it, so nothing was written beside the
    // inputs.
    EXPECT_EQ(namesWithoutErrorOutput(folder.path()), namesBefore);
}

TEST(ConvertSafety, LeftoversOfAKilledSaveAreRemovedByTheNextSave) {
    TemporaryFolder folder;
    const auto book = folder / "Book.xlsx";
    writeLengths(book);
    // A process that has ended: a converter run that listed the conversions.
    const auto gone = runConverter({"--list"}, folder).processId;
    ASSERT_TRUE(platform::processHasEnded(gone));
    // A leftover name of the ended process; the second name below adds a further suffix to it.
    const std::string dead = ".Book.xlsx.saving-" + std::to_string(gone) + "-Ab12Cd";
    const std::string alive =
        ".Book.xlsx.saving-" + std::to_string(platform::currentProcessId()) + "-Ef34Gh";
    // Four leftovers: two of the ended process, one carrying the id of the test process, which is
    // still running, and one for a different workbook.
    for (const auto& name : {dead, dead + ".x1Y2z3", alive, std::string(".Other.xlsx.saving-1-a")})
        writeFile(folder / name, "partial");

    const RunResult result = runConverter({"--position", "0", book}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Only the ended process's two leftovers for Book.xlsx were removed.
    EXPECT_EQ(namesWithoutErrorOutput(folder.path()),
              (std::set<std::string>{"Book.xlsx", alive, ".Other.xlsx.saving-1-a"}));
}

TEST(ConvertSafety, AFileListedTwiceIsConvertedTwiceInTurn) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    writeLengths(book);
    // alias is another name for the same file, as the fileIdentity check at the end confirms.
    const auto alias = testing::secondNameFor(book);
    const RunResult result =
        runConverter({"--position", "0", "--jobs", "3", book, alias, book}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Three conversions in a row: 10 × 2.54 × 2.54 × 2.54 is 163.87064; a lost update would leave
    // 25.4 or 64.516 instead.
    EXPECT_EQ(cellNumber(book, 0, "A2"), 10.0 * 2.54 * 2.54 * 2.54);
    EXPECT_EQ(cellNumber(book, 1, "B5"), 3.0 * 2.54 * 2.54 * 2.54);
    // A link is followed, not replaced.
    EXPECT_EQ(platform::fileIdentity(alias), platform::fileIdentity(book));
}

TEST(ConvertSafety, ParallelJobsGiveTheSameBytesAsASerialRun) {
    TemporaryFolder folder;
    fs::create_directory(folder / "serial");
    fs::create_directory(folder / "parallel");
    std::vector<Argument> serial{"--conversion", "Pound To Kilogram"};
    std::vector<Argument> parallel{"--conversion", "Pound To Kilogram", "--jobs", "2"};
    // Eight books of different sizes, 50 to 330 rows; row r of book i holds r × (i + 3) + .25, so
    // row 2 of Book0 holds 6.25.
    for (int i = 0; i < 8; ++i) {
        std::string rows;
        for (int row = 1; row <= 50 + i * 40; ++row)
            rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) +
                    "\"><v>" + std::to_string(row * (i + 3)) + ".25</v></c></row>";
        const std::string name = "Book" + std::to_string(i) + ".xlsx";
        WorkbookBuilder().sheet({"Masses", rows}).writeTo(folder / "serial" / name);
        fs::copy_file(folder / "serial" / name, folder / "parallel" / name);
        serial.push_back(folder / "serial" / name);
        parallel.push_back(folder / "parallel" / name);
    }
    // The serial and the parallel run work on separate copies, so byte-equal results show that two
    // jobs at once change nothing in what is written.
    ASSERT_EQ(runConverter(serial, folder).exitCode, 0);
    ASSERT_EQ(runConverter(parallel, folder).exitCode, 0);
    for (int i = 0; i < 8; ++i) {
        const std::string name = "Book" + std::to_string(i) + ".xlsx";
        EXPECT_EQ(fileBytes(folder / "parallel" / name), fileBytes(folder / "serial" / name))
            << name;
    }
}

} // namespace
} // namespace brindlemark
