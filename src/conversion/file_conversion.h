#pragma once
// Converting one workbook file: open it, run the scan of the chosen scope, save it only when
// the scan finished and changed something. Shared by the window and the command line.

#include "conversion/cell_scan.h"
#include "spreadsheet/automation.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemark::conversion {

// The scope codes the window stores: 1 whole workbook, 2 active sheet, 3 block of cells.
enum class Scope { None = 0, Workbook = 1, ActiveSheet = 2, Block = 3 };

// "workbook", "sheet" or "block".
std::optional<Scope> scopeFromName(std::string_view name);

// The worksheet a block reference names, or the active sheet when it names none.
// Throws AutomationError when the workbook has no worksheet of that name.
spreadsheet::Worksheet& blockSheet(spreadsheet::Workbook& workbook,
                                   const std::optional<std::string>& sheetName);

// Runs the scan of the scope; Scope::None scans nothing. The block is needed for Scope::Block.
ScanResult scanWorkbook(spreadsheet::Workbook& workbook, Scope scope,
                        const std::optional<spreadsheet::SheetRangeReference>& block,
                        const ScanOptions& options);

// "Book.xlsx" -> "Book.bak.xlsx", beside the original.
std::filesystem::path backupPathFor(const std::filesystem::path& path);

// Saves a workbook that was changed; returns whether it saved. With backup, the file as it
// was on disk is first copied to its backup path.
bool saveIfModified(spreadsheet::Workbook& workbook, bool backup);

struct FileOutcome {
    ScanResult scan;
    bool saved = false;
    std::vector<std::string> warnings; // from the engine, one sentence each
};

// Opens the file in the application, scans and saves; the application is quit in every case,
// which discards a workbook whose scan failed. Failures propagate (ScanError,
// AutomationError, std::exception) and leave the file as it was.
FileOutcome convertFile(spreadsheet::Application& application, const std::filesystem::path& path,
                        Scope scope, const std::optional<spreadsheet::SheetRangeReference>& block,
                        const ScanOptions& options, bool backup = false);

} // namespace brindlemark::conversion
