#pragma once
// xl/sharedStrings.xml: the table of strings that "s" cells refer to by index. Rich-text
// runs are joined into one text; phonetic runs are not part of the shown text.

#include <string>
#include <string_view>
#include <vector>

namespace brindlemark::spreadsheet::ooxml {

// Read with a streaming parser: the table of a large workbook holds millions of strings.
std::vector<std::string> readSharedStrings(std::string_view bytes, const std::string& partName);

} // namespace brindlemark::spreadsheet::ooxml
