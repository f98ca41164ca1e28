/*
 * Wraps strerror of the current errno in a SystemError.
 */
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace brindlemark::platform {

SystemError lastSystemError() {
    return SystemError(std::strerror(errno));
}

} // namespace brindlemark::platform
