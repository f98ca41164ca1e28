#pragma once
// Failures of calls into the operating system, as text for messages.

#include <stdexcept>
#include <string>

namespace brindlemark::platform {

// what() is the system's own words for the cause ("Permission denied", "Access is denied"),
// so that the caller can put the file name and what it was doing around it.
class SystemError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The cause of the call that just failed (errno; GetLastError on Windows).
SystemError lastSystemError();

} // namespace brindlemark::platform
