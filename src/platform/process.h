#pragma once
// This process and others, by their numbers.

#include <cstdint>

namespace brindlemark::platform {

using ProcessId = std::uint32_t;

ProcessId currentProcessId();

// True only when no process of that number runs any more. A process we may not look at
// still runs, so it is not "ended".
bool processHasEnded(ProcessId id);

} // namespace brindlemark::platform
