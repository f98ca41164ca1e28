#pragma once
// The Yes/No question asked before a run when a spreadsheet application is already open.

#include "app/run/running_spreadsheet_probe.h"

#include <string>
#include <string_view>

namespace brindlemark::app {

// How the user reaches the platform's list of processes: "Ctrl+Alt+Del > Task Manager" on
// Windows, "Activity Monitor" on macOS, "System Monitor" elsewhere.
std::string processManagerName();

// "Excel may be open. It is recommended that you close Excel first.\r"
// "Use Ctrl+Alt+Del > Task Manager > EXCEL.EXE if necessary.\r\n\r\n"
// "Would you like to proceed anyway?" with the application, its process and the process
// manager filled in.
std::string runningSpreadsheetQuestion(const RunningSpreadsheet& application,
                                       std::string_view processManager = processManagerName());

// The same text with every line break as "\n", the form a Qt message box lays out (a lone
// "\r" would otherwise show as nothing).
std::string withPlainLineBreaks(std::string_view text);

} // namespace brindlemark::app
