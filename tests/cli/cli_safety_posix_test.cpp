// The command line on POSIX systems: files without permission, and a workbook another
// program holds open, which is replaced while that program keeps reading the old file.

#include "cli/run_converter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemark {
namespace {

namespace fs = std::filesystem;
using spreadsheet::ooxml::testing::fileBytes;
using spreadsheet::ooxml::testing::TemporaryFolder;
using testing::cellNumber;
using testing::namesIn;
using testing::runConverter;
using testing::RunResult;
using testing::writeLengths;

// Runs as an ordinary user even when the tests run as root, for whom permissions do not
// apply: the files and folders are handed to that user first.
class AsOrdinaryUser {
  public:
    // The uid and gid that both wrapper and give use, so the converter runs as the user who owns
    // the test files.
    static constexpr uid_t kNobody = 65534;

    std::vector<std::string> wrapper() const {
        // Without root, permissions already apply and no wrapper is needed; as root, setpriv
        // starts the converter with uid and gid 65534 and no supplementary groups.
        if (::geteuid() != 0) return {};
        return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    void give(const fs::path& path) const {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
        }
    }
};

TEST(ConvertSafetyPosix, FilesWithoutPermissionAreRefusedUntouched) {
    TemporaryFolder folder;
    const AsOrdinaryUser user;
    // The temporary folder is opened to everyone, so the unprivileged user can enter it and create
    // files there.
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
    // No bits at all on the first file, read bits only on the second, and read plus exec on the
    // folder, so its file can be reached but nothing new can be created in it.
    fs::permissions(unreadable, fs::perms::none);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(folder / "locked folder", fs::perms::owner_read | fs::perms::owner_exec);
    // All three files were written the same way, so one snapshot serves to check each of them
    // below.
    const std::string original = fileBytes(readOnly);
    const auto namesBefore = namesIn(folder.path());

    const RunResult result = runConverter({"--position", "0", unreadable, readOnly, inLockedFolder},
                                          folder, user.wrapper());
    fs::permissions(folder / "locked folder", fs::perms::owner_all);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_NE(result.err.find(unreadable.string() + ": Cannot read"), std::string::npos)
        << result.err;
    EXPECT_NE(
        result.err.find(readOnly.string() + ": Cannot save the workbook: the file is read-only"),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(inLockedFolder.string() +
                              ": Cannot save the workbook: cannot create a file in its folder"),
              std::string::npos)
        << result.err;
    // Read permission comes back here so that fileBytes can read the file the converter was
    // refused.
    fs::permissions(unreadable, fs::perms::owner_read);
    for (const auto& path : {unreadable, readOnly, inLockedFolder})
        EXPECT_EQ(fileBytes(path), original) << path;
    // No backup or temporary file was left beside the refused files.
    EXPECT_EQ(namesIn(folder.path()), namesBefore);
    EXPECT_EQ(namesIn(folder / "locked folder"), std::set<std::string>{"book.xlsx"});
}

// Closes a file descriptor when it goes out of scope.
class OpenFile {
  public:
    // O_CLOEXEC keeps the descriptor from being inherited by the program the test starts next.
    explicit OpenFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    // Reads from the current offset to the end of the file; nothing was read before, so this is
    // the whole file as it was when opened.
    std::string rest() const {
        std::string bytes;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    }
    bool isOpen() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Decided by the mode bits: root, whom access() lets write anything, leaves it alone too.
TEST(ConvertSafetyPosix, AFileWithoutWriteBitsIsLeftAloneWhoeverRuns) {
    TemporaryFolder folder;
    const auto book = folder / "read-only.xlsx";
    writeLengths(book);
    fs::permissions(book, fs::perms::owner_read | fs::perms::group_read); // 0440
    const std::string before = fileBytes(book);
    const RunResult result = runConverter({"--position", "0", book}, folder);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(book.string() + ": Cannot save the workbook: the file is read-only"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(fileBytes(book), before);
    // The mode bits are as they were, so the converter did not add write permission to get past
    // them.
    EXPECT_EQ(fs::status(book).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read);
}

TEST(ConvertSafetyPosix, AWorkbookAnotherProgramHoldsOpenIsReplacedUnderIt) {
    TemporaryFolder folder;
    const auto book = folder / "Held.xlsx";
    writeLengths(book);
    const std::string before = fileBytes(book);
    // Opened before the run, so this descriptor keeps pointing at the old file after the converter
    // puts a new one at the path.
    const OpenFile other(book);
    ASSERT_TRUE(other.isOpen());

    const RunResult result = runConverter({"--position", "0", book}, folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(cellNumber(book, 0, "A2"), 25.4);
    EXPECT_EQ(other.rest(), before); // the other program still reads the file it opened
    // The replacement left no temporary file beside the workbook.
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"Held.xlsx"});
}

} // namespace
} // namespace brindlemark
