/*
 * POSIX helpers for file access in tests: the effective user decides whether folder permissions
 * bind, read-only means removing every write bit, and the second name is a symbolic link beside
 * the file.
 */
#include "file_access.h"

#include <unistd.h>

namespace brindlemark::testing {

bool folderPermissionsBind() {
    return ::geteuid() != 0;
}

void makeReadOnly(const std::filesystem::path& file) {
    using std::filesystem::perms;
    std::filesystem::permissions(file,
                                 perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
}

std::filesystem::path secondNameFor(const std::filesystem::path& file) {
    const auto alias = file.parent_path() / ("Alias" + file.extension().string());
    // The link points to the bare file name, so it resolves relative to the folder it sits in.
    std::filesystem::create_symlink(file.filename(), alias);
    return alias;
}

} // namespace brindlemark::testing
