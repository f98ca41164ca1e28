#pragma once
// Spreadsheet programs the user has running. A workbook such a program has open may be
// locked, or saved over the converted file later.

#include <filesystem>
#include <optional>
#include <string>

namespace brindlemark::platform {

struct SpreadsheetProgram {
    std::string name;    // "Excel", "LibreOffice"
    std::string process; // the name to look for in the process manager
};

// The first spreadsheet program among the current user's processes; headless office
// processes (document converters, the program's own engine) do not count. POSIX systems
// list processes in processTable (/proc); Windows asks the system and ignores it. Any
// failure answers "none".
std::optional<SpreadsheetProgram>
findRunningSpreadsheet(const std::filesystem::path& processTable) noexcept;

// Where users end a process by hand ("Ctrl+Alt+Del > Task Manager" on Windows).
std::string processManagerName();

} // namespace brindlemark::platform
