/*
 * Wraps platform::findRunningSpreadsheet over the stored process root, copying the name and
 * process it finds into the app's own RunningSpreadsheet.
 */
#include "app/run/running_spreadsheet_probe.h"

#include "platform/running_spreadsheets.h"

namespace brindlemark::app {

RunningSpreadsheetProbe::RunningSpreadsheetProbe(std::filesystem::path processRoot)
    : processRoot_(std::move(processRoot)) {}

std::optional<RunningSpreadsheet> RunningSpreadsheetProbe::find() const noexcept {
    const auto found = platform::findRunningSpreadsheet(processRoot_);
    if (!found) return std::nullopt;
    return RunningSpreadsheet{found->name, found->process};
}

} // namespace brindlemark::app
