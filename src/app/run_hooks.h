#pragma once
// What "Start Converting" takes from outside the window: the check for a spreadsheet
// application the user already has open, and the window in which the user marks a block of
// cells. Tests replace both with scripted answers.

#include "app/blockpicker/picked_block.h"
#include "app/run/running_spreadsheet_probe.h"
#include "spreadsheet/automation.h"

#include <functional>
#include <optional>

class QWidget;

namespace brindlemark::app {

struct RunHooks {
    // The application already running, or nothing; a probe that throws means none.
    std::function<std::optional<RunningSpreadsheet>()> findRunningSpreadsheet;
    // The block the user marks in the workbook, shown over parent; nothing on Cancel.
    std::function<std::optional<PickedBlock>(spreadsheet::Workbook&, QWidget* parent)> pickBlock;

    // The process list of this computer and the block picker window.
    static RunHooks forRunningProgram();
};

} // namespace brindlemark::app
