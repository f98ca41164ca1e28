#include "spreadsheet/workbook_file.h"

#include "spreadsheet/automation.h"

#include <cerrno>
#include <charconv>
#include <csignal>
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

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Temporary files are named ".<workbook>.saving-<pid>-XXXXXX"; libzip adds its own
// ".XXXXXX" to that while it writes. The process id tells later runs whose file it is.
std::string replacementPrefix(const std::filesystem::path& target) {
    return "." + target.filename().string() + ".saving-";
}

bool processIsGone(std::string_view digits) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void syncPath(const std::filesystem::path& path, int flags) {
    FileDescriptor fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

// A read-only workbook is left alone even where its folder would let us replace it.
void ensureWritable(const std::filesystem::path& target) {
    if (::access(target.c_str(), W_OK) == 0 || errno == ENOENT) return;
    if (errno == EROFS) throw saveError(target, "it is on a read-only file system");
    if (errno == EACCES) throw saveError(target, "the file is read-only (no write permission)");
    throw saveError(target, std::strerror(errno));
}

} // namespace

// A save that was killed (power cut, SIGKILL) leaves its temporary file behind; the original
// is still whole, so the leftover is only clutter.
void removeStaleReplacements(const std::filesystem::path& workbook) {
    const std::string prefix = replacementPrefix(workbook);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folderOf(workbook), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        if (processIsGone(rest.substr(0, rest.find('-')))) {
            std::error_code ignored;
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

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
    // Replacing a symbolic link would leave the file it points to as it was.
    std::error_code error;
    if (std::filesystem::is_symlink(target_, error)) {
        auto resolved = std::filesystem::canonical(target_, error);
        if (!error) target_ = std::move(resolved);
    }
    ensureWritable(target_);
    removeStaleReplacements(target_);
    std::string pattern =
        (folderOf(target_) / (replacementPrefix(target_) + std::to_string(::getpid()) + "-XXXXXX"))
            .string();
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
        // The new file takes the place of the old one: same permissions, and the same owner
        // where we may set it (converting as root must not hand a user's file to root).
        if (::stat(target_.c_str(), &original) == 0) {
            if (::fchown(fd.get(), original.st_uid, original.st_gid) != 0) {
                // Not ours to give away; the file stays ours as any new file would.
            }
            ::fchmod(fd.get(), original.st_mode & 07777);
        }
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw saveError(target_, std::strerror(errno));
    committed_ = true;
    syncPath(folderOf(target_), O_RDONLY | O_DIRECTORY);
}

ScratchFolder::ScratchFolder(std::string_view purpose) {
    const auto parent = std::filesystem::temp_directory_path();
    std::string pattern = (parent / ("brindlemark-" + std::string(purpose) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw AutomationError("Cannot create a temporary folder in " + parent.string() + ": " +
                              std::strerror(errno));
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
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
