#pragma once
// Checks on the workbook file before it is opened or replaced: it exists, it is not an
// encrypted Office file, and no other program holds it open.

#include "spreadsheet/file_kind.h"

#include <filesystem>
#include <optional>

namespace brindlemark::spreadsheet::ooxml {

// Throws AutomationError naming the file: missing, not a regular file, a password-protected
// or other compound (OLE) Office file, or open in another program. kind is the file's kind
// when it was already found; without it the file is classified here.
void checkWorkbookFile(const std::filesystem::path& workbook,
                       std::optional<FileKind> kind = std::nullopt);

} // namespace brindlemark::spreadsheet::ooxml
