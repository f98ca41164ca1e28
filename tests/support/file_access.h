#pragma once
// Access rights and names of files in tests, the way each system has them.

#include <filesystem>

namespace brindlemark::testing {

// Whether a folder without write permission stops this process from making files in it:
// not for root on POSIX systems, and never on Windows, where a folder's read-only attribute
// does not stop writes.
bool folderPermissionsBind();

// Makes the file read-only as its owner would: the permission bits on POSIX systems (which
// root does not obey), the read-only attribute on Windows (which everyone obeys).
void makeReadOnly(const std::filesystem::path& file);

// Another name that leads to the file: a symbolic link "Alias<extension>" beside it on POSIX
// systems; the name in capitals on Windows, whose file names ignore case.
std::filesystem::path secondNameFor(const std::filesystem::path& file);

} // namespace brindlemark::testing
