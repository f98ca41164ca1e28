#include "platform/file_replace.h"
#include "platform/system_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemark::platform {

namespace {

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

} // namespace

std::optional<std::string> whyNotWritable(const std::filesystem::path& file) {
    // Read-only by its mode bits, whoever runs the program: access() answers yes to root for
    // a file nobody may write (0440), and such a file is meant to be left alone.
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "the file is read-only (no write permission)";
    if (::access(file.c_str(), W_OK) == 0 || errno == ENOENT) return std::nullopt;
    if (errno == EROFS) return "it is on a read-only file system";
    if (errno == EACCES) return "the file is read-only (no write permission)";
    return std::strerror(errno);
}

void writeFileContent(const std::filesystem::path& file, std::string_view bytes) {
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (fd.get() < 0) throw lastSystemError();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw lastSystemError();
        if (n == 0) throw SystemError("nothing more could be written");
        written += static_cast<std::size_t>(n);
    }
}

void copyFileContent(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) throw SystemError(error.message());
}

void replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target) {
    {
        FileDescriptor fd(::open(replacement.c_str(), O_RDWR | O_CLOEXEC));
        if (fd.get() < 0 || ::fsync(fd.get()) != 0) throw lastSystemError();
        // Same permissions, and the same owner where we may set it (converting as root must
        // not hand a user's file to root).
        struct stat original {};
        if (::stat(target.c_str(), &original) == 0) {
            if (::fchown(fd.get(), original.st_uid, original.st_gid) != 0) {
                // Not ours to give away; the file stays ours as any new file would.
            }
            ::fchmod(fd.get(), original.st_mode & 07777);
        }
    }
    if (::rename(replacement.c_str(), target.c_str()) != 0) throw lastSystemError();
    // The rename itself reaches the disk with the folder's entry.
    FileDescriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
}

} // namespace brindlemark::platform
