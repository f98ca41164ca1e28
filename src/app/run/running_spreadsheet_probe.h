#pragma once
// Finds out whether a spreadsheet application is already running before a conversion run,
// so the user can be asked to close it first: a workbook it has open may be locked or
// saved over the converted file. A probe that fails for any reason answers "none".

#include <filesystem>
#include <optional>
#include <string>

namespace brindlemark::app {

struct RunningSpreadsheet {
    std::string name;    // "LibreOffice", shown in the question
    std::string process; // "soffice.bin", the name to look for in the process manager
    friend bool operator==(const RunningSpreadsheet&, const RunningSpreadsheet&) = default;
};

class RunningSpreadsheetProbe {
  public:
    // processRoot is where the running processes are listed (/proc on Linux).
    explicit RunningSpreadsheetProbe(std::filesystem::path processRoot = "/proc");

    // The first spreadsheet application found among the current user's processes.
    // Headless office processes (document converters, the program's own engine) do not count.
    std::optional<RunningSpreadsheet> find() const noexcept;

  private:
    std::filesystem::path processRoot_;
};

} // namespace brindlemark::app
