#include "atomic_file.h"

#include "spreadsheet/automation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brindlemark::spreadsheet::ooxml {
namespace {

namespace fs = std::filesystem;

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Removes the temporary file unless the replacement went through.
class TemporaryFile {
  public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& path() const { return path_; }
    void keep() { path_.clear(); }

  private:
    fs::path path_;
};

std::runtime_error systemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

fs::path createTemporaryBeside(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".saving-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const FileDescriptor fd(::mkstemp(buffer.data()));
    if (!fd.valid()) throw systemError("cannot create a temporary file in " + folder.string());
    return fs::path(buffer.data());
}

void syncFile(const fs::path& path, int flags) {
    const FileDescriptor fd(::open(path.c_str(), flags));
    if (!fd.valid() || ::fsync(fd.get()) != 0) throw systemError("cannot flush " + path.string());
}

} // namespace

void replaceFileAtomically(const fs::path& target,
                           const std::function<void(const fs::path&)>& write) {
    try {
        struct stat original {};
        const bool hadOriginal = ::stat(target.c_str(), &original) == 0;
        TemporaryFile temporary(createTemporaryBeside(target));
        write(temporary.path());
        if (hadOriginal && ::chmod(temporary.path().c_str(), original.st_mode & 07777) != 0)
            throw systemError("cannot set the permissions of " + temporary.path().string());
        syncFile(temporary.path(), O_RDONLY);
        if (::rename(temporary.path().c_str(), target.c_str()) != 0)
            throw systemError("cannot replace the file");
        temporary.keep();
        // The rename itself reaches the disk with the folder's metadata.
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
        if (directory.valid()) ::fsync(directory.get());
    } catch (const AutomationError&) {
        throw;
    } catch (const std::exception& error) {
        throw AutomationError("Cannot save " + target.string() + ": " + error.what() +
                              "; the file on disk is unchanged");
    }
}

} // namespace brindlemark::spreadsheet::ooxml
