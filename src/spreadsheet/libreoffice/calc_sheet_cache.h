#pragma once
// Bulk reads and writes of one Calc sheet: everything a scan asks about is fetched in a
// handful of remote calls when the sheet is first touched, and written values are sent
// back as whole rectangles. One remote call per cell would cost a pipe round trip each.

#include "spreadsheet/automation.h"

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace brindlemark::spreadsheet::libreoffice {

// A cell the office holds something in: what it holds and the text it shows.
struct StoredCell {
    CellAddress cell;
    CellValue value;
    std::string text;
};

// What a scan asks about one sheet. Memory and time follow the cells that hold something,
// never the area they are spread over.
struct SheetContent {
    CellRange bounds{{1, 1}, {1, 1}}; // used range as the office reports it
    std::vector<StoredCell> cells;    // row-major
    bool isProtected = false;
    std::vector<CellRange> unlocked;      // cells a protected sheet still lets us change
    std::vector<CellRange> datesAndTimes; // cells whose number format is a date or time

    const StoredCell* find(CellAddress cell) const;
};

// sheetIndex is 0-based.
SheetContent loadSheetContent(const css::uno::Reference<css::frame::XStorable>& document,
                              const css::uno::Reference<css::sheet::XSpreadsheet>& sheet,
                              int sheetIndex);

// Sends the values in as few rectangles as their layout allows.
void writeValues(const css::uno::Reference<css::sheet::XSpreadsheet>& sheet,
                 const std::map<CellAddress, double>& values);

} // namespace brindlemark::spreadsheet::libreoffice
