/*
 * Builds a <folder>/<prefix>XXXXXX template and lets mkstemp or mkdtemp replace the six X's and
 * create the entry in one step, throwing the errno text on failure.
 */
#include "platform/system_error.h"
#include "platform/unique_names.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace brindlemark::platform {

namespace {

std::string pattern(const std::filesystem::path& folder, std::string_view prefix) {
    return (folder / (std::string(prefix) + "XXXXXX")).string();
}

} // namespace

std::filesystem::path createUniqueFile(const std::filesystem::path& folder,
                                       std::string_view prefix) {
    std::string name = pattern(folder, prefix);
    // mkstemp rewrites the X's of name in place, so name holds the created path afterwards; the
    // descriptor is not needed and is closed.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw lastSystemError();
    ::close(fd);
    return name;
}

std::filesystem::path createUniqueFolder(const std::filesystem::path& parent,
                                         std::string_view prefix) {
    std::string name = pattern(parent, prefix);
    if (::mkdtemp(name.data()) == nullptr) throw lastSystemError();
    return name;
}

} // namespace brindlemark::platform
