#include "spreadsheet/workbook_file.h"

#include "spreadsheet/automation.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemark::spreadsheet {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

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

// Every failure of a save happens before the rename, so the original is still as it was.
AutomationError saveError(const std::filesystem::path& target, const std::string& cause) {
    return AutomationError("Cannot save " + quoted(target) + ": " + cause +
                           "; the file on disk is unchanged.");
}

void syncPath(const std::filesystem::path& path, int flags) {
    FileDescriptor fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

} // namespace

std::optional<std::filesystem::path> lockFileOf(const std::filesystem::path& workbook) {
    const std::string name = workbook.filename().string();
    for (const std::string& lockName : {"~$" + name, ".~lock." + name + "#"}) {
        const auto lock = workbook.parent_path() / lockName;
        std::error_code error;
        if (std::filesystem::exists(lock, error)) return lock;
    }
    return std::nullopt;
}

void ensureNotLocked(const std::filesystem::path& workbook) {
    if (const auto lock = lockFileOf(workbook))
        throw AutomationError(workbook.string() + " is open in another program (lock file " +
                              lock->string() + "); close it there and try again.");
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AutomationError("Cannot read " + quoted(path) + ": " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AutomationError("Cannot read " + quoted(path) + ": read error");
    return bytes;
}

ReplacementFile::ReplacementFile(std::filesystem::path target) : target_(std::move(target)) {
    const auto folder =
        target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
    std::string pattern =
        (folder / ("." + target_.filename().string() + ".saving-XXXXXX")).string();
    FileDescriptor fd(::mkstemp(pattern.data()));
    if (fd.get() < 0)
        throw saveError(target_, std::string("cannot create a file in its folder (") +
                                     std::strerror(errno) + ")");
    temporary_ = pattern;
}

ReplacementFile::~ReplacementFile() {
    if (!committed_) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

void ReplacementFile::write(std::string_view bytes) {
    FileDescriptor fd(::open(temporary_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    std::size_t written = 0;
    while (fd.get() >= 0 && written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    if (fd.get() < 0 || written != bytes.size()) throw saveError(target_, std::strerror(errno));
}

void ReplacementFile::commit() {
    {
        FileDescriptor fd(::open(temporary_.c_str(), O_RDWR | O_CLOEXEC));
        struct stat original {};
        if (fd.get() < 0 || ::fsync(fd.get()) != 0) throw saveError(target_, std::strerror(errno));
        if (::stat(target_.c_str(), &original) == 0) ::fchmod(fd.get(), original.st_mode & 07777);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw saveError(target_, std::strerror(errno));
    committed_ = true;
    syncPath(target_.has_parent_path() ? target_.parent_path() : std::filesystem::path("."),
             O_RDONLY | O_DIRECTORY);
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    ReplacementFile file(target);
    file.write(bytes);
    file.commit();
}

void replaceFileAtomically(const std::filesystem::path& target,
                           const std::function<void(const std::filesystem::path&)>& write) {
    ReplacementFile file(target);
    try {
        write(file.path());
    } catch (const AutomationError&) {
        throw;
    } catch (const std::exception& error) {
        throw saveError(target, error.what());
    }
    file.commit();
}

} // namespace brindlemark::spreadsheet
