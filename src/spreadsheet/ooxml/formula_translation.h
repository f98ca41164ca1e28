#pragma once
// Moving a formula to another cell the way a spreadsheet copies it: relative parts of A1
// references shift by the distance, absolute ($) parts stay. String literals, quoted sheet
// names, function and defined names and structured references are left alone.

#include <cstdint>
#include <string>
#include <string_view>

namespace brindlemark::spreadsheet::ooxml {

// A reference pushed off the sheet becomes #REF!, as in a spreadsheet.
std::string translateFormula(std::string_view formula, std::int32_t rowOffset,
                             std::int32_t columnOffset);

} // namespace brindlemark::spreadsheet::ooxml
