#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace brindlemark::platform {

ProcessId currentProcessId() {
    return static_cast<ProcessId>(::getpid());
}

bool processHasEnded(ProcessId id) {
    const auto pid = static_cast<pid_t>(id);
    if (pid <= 0) return false;
    // Signal 0 only asks whether the process exists.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace brindlemark::platform
