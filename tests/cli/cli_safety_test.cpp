// The command line against hostile or awkward input: odd paths, files that are no workbook,
// missing permissions, leftovers of killed saves and parallel jobs on one file. Whatever
// happens, a file is either converted whole or left byte for byte as it was.

#include "cli/run_converter.h"
#include "ooxml/zip_bomb.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemark {
namespace {

namespace fs = std::filesystem;
using spreadsheet::ooxml::testing::fileBytes;
using spreadsheet::ooxml::testing::TemporaryFolder;
using spreadsheet::ooxml::testing::WorkbookBuilder;
using spreadsheet::ooxml::testing::writeFile;
using testing::cellNumber;
using testing::runConverter;
using testing::RunResult;
using testing::writeLengths;

// What a folder holds, less the converter's captured error output.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    names.erase("stderr.txt");
    return names;
}

// Runs as an ordinary user even when the tests run as root, for whom permissions do not
// apply: the files and folders are handed to that user first.
class AsOrdinaryUser {
  public:
    static constexpr uid_t kNobody = 65534;

    std::vector<std::string> wrapper() const {
        if (::geteuid() != 0) return {};
        return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    void give(const fs::path& path) const {
        if (::geteuid() == 0) ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
    }
};

TEST(ConvertSafety, NonAsciiNamesConvertLikeAnyOther) {
    TemporaryFolder folder;
    fs::create_directory(folder / "Maße ✓");
    const auto book = folder / "Maße ✓" / "Längen Ω – 長さ.xlsx";
    writeLengths(book);
    const RunResult result = runConverter({"--position", "0", book}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(book.string() + ": 5 cells converted"), std::string::npos)
        << result.out;
    EXPECT_EQ(cellNumber(book, 0, "A2"), 25.4);
}

TEST(ConvertSafety, ThingsThatAreNoWorkbookAreNamedAndLeftAlone) {
    TemporaryFolder folder;
    writeLengths(folder / "whole.xlsx");
    const std::string whole = fileBytes(folder / "whole.xlsx");
    writeFile(folder / "empty.xlsx", "");
    writeFile(folder / "notes.xlsx", "Length,Width\n10,20\n");
    writeFile(folder / "cut.xlsx", whole.substr(0, whole.size() / 2));
    fs::create_directory(folder / "folder.xlsx");
    spreadsheet::ooxml::testing::writeZipBomb(folder / "bomb.xlsx");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"empty.xlsx", "the file is empty"},
        {"notes.xlsx", "it is a text file, not a .xlsx workbook"},
        {"cut.xlsx", "damaged or truncated"},
        {"folder.xlsx", "it is a folder"},
        {"bomb.xlsx", "would expand to more than the 2048 MB this program opens"},
        {"gone.xlsx", "does not exist"},
    };
    std::vector<std::string> arguments{"--position", "0"};
    std::map<std::string, std::string> before;
    for (const auto& [name, cause] : expected) {
        arguments.push_back(folder / name);
        if (fs::is_regular_file(folder / name)) before[name] = fileBytes(folder / name);
    }
    const auto namesBefore = namesIn(folder.path());

    const RunResult result = runConverter(arguments, folder);
    EXPECT_EQ(result.exitCode, 1);
    for (const auto& [name, cause] : expected) {
        const auto line = result.err.find((folder / name).string() + ": ");
        ASSERT_NE(line, std::string::npos) << name << "\n" << result.err;
        const auto lineEnd = result.err.find('\n', line);
        EXPECT_NE(result.err.substr(line, lineEnd - line).find(cause), std::string::npos)
            << result.err;
    }
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(fileBytes(folder / name), bytes) << name;
    EXPECT_EQ(namesIn(folder.path()), namesBefore);
}

TEST(ConvertSafety, FilesWithoutPermissionAreRefusedUntouched) {
    TemporaryFolder folder;
    const AsOrdinaryUser user;
    fs::permissions(folder.path(), fs::perms::all);
    const auto unreadable = folder / "unreadable.xlsx";
    const auto readOnly = folder / "read-only.xlsx";
    fs::create_directory(folder / "locked folder");
    const auto inLockedFolder = folder / "locked folder" / "book.xlsx";
    for (const auto& path : {unreadable, readOnly, inLockedFolder}) {
        writeLengths(path);
        user.give(path);
    }
    user.give(folder / "locked folder");
    fs::permissions(unreadable, fs::perms::none);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(folder / "locked folder", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string original = fileBytes(readOnly);
    const auto namesBefore = namesIn(folder.path());

    const RunResult result = runConverter({"--position", "0", unreadable, readOnly, inLockedFolder},
                                          folder, user.wrapper());
    fs::permissions(folder / "locked folder", fs::perms::owner_all);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_NE(result.err.find(unreadable.string() + ": Cannot read"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(readOnly.string() + "\": the file is read-only"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(inLockedFolder.string() + "\": cannot create a file in its folder"),
              std::string::npos)
        << result.err;
    fs::permissions(unreadable, fs::perms::owner_read);
    for (const auto& path : {unreadable, readOnly, inLockedFolder})
        EXPECT_EQ(fileBytes(path), original) << path;
    EXPECT_EQ(namesIn(folder.path()), namesBefore);
    EXPECT_EQ(namesIn(folder / "locked folder"), std::set<std::string>{"book.xlsx"});
}

TEST(ConvertSafety, LeftoversOfAKilledSaveAreRemovedByTheNextSave) {
    TemporaryFolder folder;
    const auto book = folder / "Book.xlsx";
    writeLengths(book);
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = ".Book.xlsx.saving-" + std::to_string(gone) + "-Ab12Cd";
    const std::string alive = ".Book.xlsx.saving-" + std::to_string(getpid()) + "-Ef34Gh";
    for (const auto& name : {dead, dead + ".x1Y2z3", alive, std::string(".Other.xlsx.saving-1-a")})
        writeFile(folder / name, "partial");

    const RunResult result = runConverter({"--position", "0", book}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(namesIn(folder.path()),
              (std::set<std::string>{"Book.xlsx", alive, ".Other.xlsx.saving-1-a"}));
}

TEST(ConvertSafety, AFileListedTwiceIsConvertedTwiceInTurn) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    writeLengths(book);
    fs::create_symlink(book, folder / "Alias.xlsx");
    const RunResult result =
        runConverter({"--position", "0", "--jobs", "3", book, folder / "Alias.xlsx", book}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(cellNumber(book, 0, "A2"), 10.0 * 2.54 * 2.54 * 2.54);
    EXPECT_EQ(cellNumber(book, 1, "B5"), 3.0 * 2.54 * 2.54 * 2.54);
    EXPECT_TRUE(fs::is_symlink(folder / "Alias.xlsx"));
}

TEST(ConvertSafety, ParallelJobsGiveTheSameBytesAsASerialRun) {
    TemporaryFolder folder;
    fs::create_directory(folder / "serial");
    fs::create_directory(folder / "parallel");
    std::vector<std::string> serial{"--conversion", "Pound To Kilogram"};
    std::vector<std::string> parallel{"--conversion", "Pound To Kilogram", "--jobs", "2"};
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
