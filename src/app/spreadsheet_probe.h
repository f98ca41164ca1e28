#pragma once

namespace brindlemark::app {

// True when an application of the spreadsheet engine can be created (start-up check).
bool canCreateSpreadsheetEngine();

} // namespace brindlemark::app
