#pragma once
// The block of cells the user chose in one workbook, without any window: what the block
// picker returns and what the conversion run scans.

#include "spreadsheet/cell_reference.h"

#include <cstddef>

namespace brindlemark::app {

// The sheet's 0-based index in the workbook and the cells.
struct PickedBlock {
    std::size_t sheetIndex = 0;
    spreadsheet::CellRange range;
    friend bool operator==(const PickedBlock&, const PickedBlock&) = default;
};

} // namespace brindlemark::app
