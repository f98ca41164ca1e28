#pragma once
// Checks on the workbook file before it is opened or replaced: it exists, it is not an
// encrypted Office file, and no other program holds it open.

#include <filesystem>

namespace brindlemark::spreadsheet::ooxml {

// Throws AutomationError naming the file: missing, not a regular file, a password-protected
// or other compound (OLE) Office file, or open in another program.
void checkWorkbookFile(const std::filesystem::path& workbook);

} // namespace brindlemark::spreadsheet::ooxml
