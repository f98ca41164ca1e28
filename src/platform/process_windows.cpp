#include "platform/process.h"

#include <windows.h>

namespace brindlemark::platform {

ProcessId currentProcessId() {
    return GetCurrentProcessId();
}

bool processHasEnded(ProcessId id) {
    if (id == 0) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    // An unknown number is refused as an invalid parameter; other refusals (access
    // denied) mean the process is there.
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD exitCode = 0;
    const bool ended = GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

} // namespace brindlemark::platform
