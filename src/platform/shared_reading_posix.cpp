/*
 * Opens the file read-only with O_CLOEXEC, so programs this process executes do not inherit it;
 * the destructor closes the descriptor unless release handed it on.
 */
#include "platform/shared_reading.h"
#include "platform/system_error.h"

#include <fcntl.h>
#include <unistd.h>

namespace brindlemark::platform {

SharedReadingFile::SharedReadingFile(const std::filesystem::path& file)
    : descriptor_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (descriptor_ < 0) throw lastSystemError();
}

SharedReadingFile::~SharedReadingFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

int SharedReadingFile::release() {
    const int released = descriptor_;
    descriptor_ = -1;
    return released;
}

} // namespace brindlemark::platform
