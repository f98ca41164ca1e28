#include "platform/running_spreadsheets.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace brindlemark::platform {

std::optional<SpreadsheetProgram> findRunningSpreadsheet(const std::filesystem::path&) noexcept {
    // Excel is what users of Windows have open; look for its process by name.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<SpreadsheetProgram> found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, L"EXCEL.EXE") == 0)
            found = SpreadsheetProgram{"Excel", "EXCEL.EXE"};
    }
    CloseHandle(snapshot);
    return found;
}

std::string processManagerName() {
    return "Ctrl+Alt+Del > Task Manager";
}

} // namespace brindlemark::platform
