// Replacing a file on POSIX systems: the new file takes the old one's permissions (and its
// owner, where this process may give it away), and a program that holds the old file open
// keeps reading it.

#include "platform/file_replace.h"
#include "platform/unique_names.h"
#include "scratch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemark::platform {
namespace {

namespace fs = std::filesystem;
using testing::contentOf;
using testing::Scratch;

struct stat statusOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

TEST(FileReplacePosix, TheNewFileKeepsPermissionsAndOwner) {
    const Scratch scratch;
    const fs::path target = scratch.file("Book.xlsx", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
    }
    const fs::path replacement = createUniqueFile(scratch.path(), ".new-");
    writeFileContent(replacement, "new");
    replaceFile(replacement, target);
    const struct stat info = statusOf(target);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_uid, root ? kNobody : ::geteuid());
}

// Closes a file descriptor when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

TEST(FileReplacePosix, AFileHeldOpenIsReplacedAndTheHolderKeepsTheOld) {
    const Scratch scratch;
    const fs::path target = scratch.file("Book.xlsx", "old");
    const Descriptor holder(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(holder.get(), 0);
    const fs::path replacement = createUniqueFile(scratch.path(), ".new-");
    writeFileContent(replacement, "new");
    replaceFile(replacement, target);
    EXPECT_EQ(contentOf(target), "new");
    char held[8] = {};
    EXPECT_EQ(::read(holder.get(), held, sizeof held), 3);
    EXPECT_EQ(std::string(held), "old");
}

} // namespace
} // namespace brindlemark::platform
