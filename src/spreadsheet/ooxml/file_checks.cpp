#include "file_checks.h"

#include "platform/path_text.h"
#include "spreadsheet/automation.h"
#include "spreadsheet/workbook_file.h"

namespace brindlemark::spreadsheet::ooxml {

namespace fs = std::filesystem;

void checkWorkbookFile(const fs::path& workbook, std::optional<FileKind> kind) {
    const std::string prefix = "Cannot open " + platform::utf8(workbook) + ": ";
    std::error_code error;
    const auto status = fs::status(workbook, error);
    if (!fs::exists(status)) throw AutomationError(prefix + "the file does not exist");
    if (!fs::is_regular_file(status)) throw AutomationError(prefix + "it is not a file");
    if (!kind) kind = classifyFile(workbook);
    // An encrypted OOXML workbook is an OLE compound file holding the encrypted package.
    if (*kind == FileKind::Encrypted)
        throw AutomationError(prefix + "the workbook is password-protected");
    if (*kind == FileKind::OleCompound)
        throw AutomationError(prefix + "it is an older binary Office file, not an Office Open "
                                       "XML workbook");
    ensureNotLocked(workbook);
}

} // namespace brindlemark::spreadsheet::ooxml
