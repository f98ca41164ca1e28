#pragma once
// Checks on the workbook file before it is opened or replaced: it exists, it is not an
// encrypted Office file, and no other program holds it open.

#include <filesystem>
#include <optional>

namespace brindlemark::spreadsheet::ooxml {

// The lock file an office program keeps beside a workbook it has open ("~$Book.xlsx",
// ".~lock.Book.xlsx#"), if there is one.
std::optional<std::filesystem::path> lockFileOf(const std::filesystem::path& workbook);

// Throws AutomationError naming the file: missing, not a regular file, a password-protected
// or other compound (OLE) Office file, or open in another program.
void checkWorkbookFile(const std::filesystem::path& workbook);
// Throws AutomationError when another program holds the workbook open.
void checkNotLocked(const std::filesystem::path& workbook);

} // namespace brindlemark::spreadsheet::ooxml
