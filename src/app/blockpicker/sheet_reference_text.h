#pragma once
// The text of the block picker's reference field: "$B$2:$D$5", or with the sheet's name in
// front ("Sheet2!$B$2:$D$5", "'My Sheet'!$B$2") when the block is on another sheet than the
// one the window opened on.

#include "spreadsheet/cell_reference.h"

#include <string>
#include <string_view>

namespace brindlemark::app {

// The sheet name as a reference prefix, quoted with ' when it holds anything but letters,
// digits, "_" and ".", or starts with a digit ("It's" -> "'It''s'").
std::string quotedSheetName(std::string_view name);

std::string formatBlockReference(const spreadsheet::CellRange& range,
                                 std::string_view sheetName = {});

} // namespace brindlemark::app
