/*
 * Implements the fake sheet's cell reads and its refusals, plus adding sheets to the fake
 * workbook.
 */
#include "fake_workbook.h"

namespace brindlemark::app::testing {

using spreadsheet::CellAddress;

std::string FakeWorksheet::text(CellAddress cell) const {
    // Every call is counted, including calls for cells outside the used range and the calls made
    // through value().
    ++textCalls_;
    if (!used_.contains(cell)) return {};
    return "r" + std::to_string(cell.row) + "c" + std::to_string(cell.column);
}

spreadsheet::CellValue FakeWorksheet::value(CellAddress cell) const {
    if (!used_.contains(cell)) return {};
    // Cells report Text kind with number 0, holding the same text as text().
    return {spreadsheet::CellKind::Text, 0.0, text(cell)};
}

void FakeWorksheet::setValue(CellAddress, double) {
    // Throws, so any attempt by the block picker to write a cell fails the test.
    throw spreadsheet::AutomationError("The block picker must not change cells");
}

void FakeWorksheet::forEachStoredCell(const spreadsheet::CellRange&,
                                      const std::function<void(CellAddress)>&) {
    // Throws, so any attempt to walk a whole range fails the test.
    throw spreadsheet::AutomationError("The block picker must not walk whole ranges");
}

FakeWorksheet& FakeWorkbook::addSheet(std::string name, spreadsheet::CellRange used, bool hidden) {
    sheets_.push_back(std::make_unique<FakeWorksheet>(std::move(name), used, hidden));
    // The unique_ptr keeps the returned reference valid when later sheets grow the vector.
    return *sheets_.back();
}

} // namespace brindlemark::app::testing
