/*
 * Gives POSIX file identity from stat's device and inode, with links followed. The path itself is
 * its key, and a leading dot marks an entry as hidden.
 */
#include "platform/file_identity.h"
#include "platform/path_text.h"

#include <sys/stat.h>

namespace brindlemark::platform {

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

std::string pathKey(const std::filesystem::path& path) {
    return utf8(path);
}

bool isHidden(const std::filesystem::path& path) {
    // Only the last name counts, so a file inside a dot-folder is not itself hidden by this test.
    return path.filename().native().starts_with('.');
}

} // namespace brindlemark::platform
