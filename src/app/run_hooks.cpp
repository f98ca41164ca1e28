/*
 * Each call of findRunningSpreadsheet builds a new probe over its default process root, and
 * pickBlock forwards to BlockPickerDialog::pickBlock.
 */
#include "app/run_hooks.h"

#include "app/blockpicker/block_picker_dialog.h"

namespace brindlemark::app {

RunHooks RunHooks::forRunningProgram() {
    RunHooks hooks;
    hooks.findRunningSpreadsheet = [] { return RunningSpreadsheetProbe().find(); };
    hooks.pickBlock = [](spreadsheet::Workbook& workbook, QWidget* parent) {
        return BlockPickerDialog::pickBlock(workbook, parent);
    };
    return hooks;
}

} // namespace brindlemark::app
