#include "app/spreadsheet_probe.h"

namespace brindlemark::app {

// Built without a spreadsheet engine: nothing can be converted, so start-up warns.
bool canCreateSpreadsheetEngine() {
    return false;
}

} // namespace brindlemark::app
