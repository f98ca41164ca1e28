// The converter killed at random moments, a full disk, a read-only file system: whatever
// stops a save, the workbook on disk is either the untouched original or the complete
// converted workbook, byte for byte, and the next run leaves no temporary file behind.

#include "cli/run_converter.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <spawn.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace brindlemark {
namespace {

namespace fs = std::filesystem;
using spreadsheet::ooxml::testing::fileBytes;
using spreadsheet::ooxml::testing::TemporaryFolder;
using spreadsheet::ooxml::testing::WorkbookBuilder;
using spreadsheet::ooxml::testing::writeFile;
using testing::runConverter;
using testing::RunResult;

// 12,000 rows of 20 numbers with a few formulas: large enough that a save takes a while.
void writeLargeWorkbook(const fs::path& path, int rows) {
    std::string data;
    data.reserve(static_cast<std::size_t>(rows) * 20 * 40);
    for (int row = 1; row <= rows; ++row) {
        const std::string r = std::to_string(row);
        data += "<row r=\"" + r + "\">";
        for (int column = 0; column < 20; ++column) {
            const std::string ref = std::string(1, static_cast<char>('A' + column)) + r;
            if (column == 19 && row % 100 == 0)
                data += "<c r=\"" + ref + "\"><f>SUM(A" + r + ":S" + r + ")</f><v>1</v></c>";
            else
                data += "<c r=\"" + ref + "\"><v>" + std::to_string(row * 31 + column * 7) +
                        ".5</v></c>";
        }
        data += "</row>";
    }
    WorkbookBuilder().sheet({"Data", data}).writeTo(path);
}

std::vector<std::string> temporariesOf(const fs::path& workbook) {
    const std::string prefix = "." + workbook.filename().string() + ".saving-";
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(workbook.parent_path()))
        if (entry.path().filename().string().starts_with(prefix))
            found.push_back(entry.path().filename().string());
    return found;
}

pid_t startConverter(const fs::path& workbook) {
    const std::string program = BRINDLEMARK_CONVERT;
    const std::string path = workbook.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--position"),
                            const_cast<char*>("0"), const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Converts original's bytes in work, killing the converter at random moments of the
// later part of its run (where the save is), attempts times. After every kill the file
// must be the original or the complete conversion; a leftover temporary file must be gone
// after the next run.
void killRepeatedly(const fs::path& original, const fs::path& work, int attempts,
                    const TemporaryFolder& folder) {
    const std::string before = fileBytes(original);
    // The complete conversion, and how long it takes when nothing stops it.
    fs::copy_file(original, work, fs::copy_options::overwrite_existing);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runConverter({"--position", "0", work}, folder).exitCode, 0);
    const auto fullRun = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    const std::string after = fileBytes(work);
    ASSERT_NE(after, before);

    std::mt19937 random(20261207);
    std::uniform_int_distribution<std::int64_t> moment(fullRun * 5 / 10, fullRun * 12 / 10);
    int untouched = 0, converted = 0, leftovers = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        writeFile(work, before);
        const pid_t child = startConverter(work);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);

        const std::string now = fileBytes(work);
        ASSERT_TRUE(now == before || now == after) << "attempt " << attempt << ": broken file";
        (now == before ? untouched : converted) += 1;
        if (!temporariesOf(work).empty()) {
            ++leftovers;
            // The next run finishes the work and clears what the killed one left.
            ASSERT_EQ(runConverter({"--position", "0", work}, folder).exitCode, 0);
            EXPECT_EQ(temporariesOf(work), std::vector<std::string>{}) << "attempt " << attempt;
        }
    }
    std::cout << work.filename() << ", " << attempts << " kills: " << untouched
              << " left the original, " << converted << " the converted file; " << leftovers
              << " left a temporary file\n";
    EXPECT_GT(untouched, 0);
    EXPECT_GT(converted, 0);
}

TEST(CrashSafety, KilledAtRandomMomentsAWorkbookIsOldOrNewNeverBroken) {
    TemporaryFolder folder;
    writeLargeWorkbook(folder / "original.xlsx", 12000);
    killRepeatedly(folder / "original.xlsx", folder / "Work.xlsx", 100, folder);
}

TEST(CrashSafety, KilledAtRandomMomentsATextTableIsOldOrNewNeverBroken) {
    TemporaryFolder folder;
    std::string table;
    for (int row = 1; row <= 60000; ++row)
        table += std::to_string(row) + ".25;" + std::to_string(row * 3) + ";\"note " +
                 std::to_string(row) + "\"\r\n";
    writeFile(folder / "original.csv", table);
    killRepeatedly(folder / "original.csv", folder / "Work.csv", 30, folder);
}

// A small file system of our own, mounted for the test (needs root; skipped otherwise).
class SmallFileSystem {
  public:
    SmallFileSystem(const fs::path& where, const std::string& size) : where_(where) {
        fs::create_directory(where_);
        mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    bool makeReadOnly() const {
        return ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    fs::path where_;
    bool mounted_ = false;
};

TEST(CrashSafety, AFullDiskFailsTheSaveAndKeepsTheOriginal) {
    TemporaryFolder folder;
    writeLargeWorkbook(folder / "large.xlsx", 6000);
    const std::string before = fileBytes(folder / "large.xlsx");
    // Room for the workbook and a little more, not for a second copy of it.
    SmallFileSystem disk(folder / "disk", std::to_string(before.size() * 3 / 2));
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    const auto book = folder / "disk" / "Full.xlsx";
    writeFile(book, before);

    const RunResult result = runConverter({"--position", "0", book}, folder);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(book.string() + ": Cannot save the workbook"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("the file on disk is unchanged"), std::string::npos) << result.err;
    EXPECT_EQ(fileBytes(book), before);
    EXPECT_EQ(temporariesOf(book), std::vector<std::string>{});
}

TEST(CrashSafety, AReadOnlyFileSystemFailsTheSaveAndKeepsTheOriginal) {
    TemporaryFolder folder;
    SmallFileSystem disk(folder / "disk", "4m");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    const auto book = folder / "disk" / "Lengths.xlsx";
    testing::writeLengths(book);
    const std::string before = fileBytes(book);
    ASSERT_TRUE(disk.makeReadOnly());

    const RunResult result = runConverter({"--position", "0", book}, folder);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(book.string() +
                              ": Cannot save the workbook: it is on a read-only file system"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(fileBytes(book), before);
}

} // namespace
} // namespace brindlemark
