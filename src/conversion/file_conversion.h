#pragma once
// Converting one workbook file, the same for the window and the command line: open it in a
// new application object, choose the block (block scope), scan the scope, save it when the
// scan finished and changed something, quit the application. Each step is announced to the
// caller before it runs and each failure reported, so the window can number its statements
// and the command line can write its lines from the same run of the same code.

#include "conversion/cell_scan.h"
#include "spreadsheet/automation.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemark::conversion {

// The scope codes the window stores: 1 whole workbook, 2 active sheet, 3 block of cells.
enum class Scope { None = 0, Workbook = 1, ActiveSheet = 2, Block = 3 };

// "workbook", "sheet" or "block".
std::optional<Scope> scopeFromName(std::string_view name);

// The worksheet a block reference names (its name matched without regard to ASCII case, as
// the spreadsheet application does), or the active sheet when it names none.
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
// was on disk is first copied to its backup path, unless a backup is there already.
bool saveIfModified(spreadsheet::Workbook& workbook, bool backup);

// The steps of one file, in the order they run.
enum class FileStep { Open, FindWorkbook, PickBlock, Scan, Save, Quit };

// What to do with each file.
struct FileJob {
    Scope scope = Scope::None;
    ScanOptions scan; // conversion, locale, dry run, cell listing, cancel flag
    bool backup = false;
};

// What the caller hears of a file's conversion and how it steers it; all may stay empty.
struct FileEvents {
    // Before each step runs.
    std::function<void(FileStep)> starting;
    // A step failed; message names the file and the cause, ready to show.
    std::function<void(FileStep, const std::string& message)> failed;
    // The block to convert (block scope); nothing when none was chosen (the user cancelled).
    std::function<std::optional<spreadsheet::SheetRangeReference>(spreadsheet::Workbook&)>
        chooseBlock;
};

struct FileOutcome {
    bool opened = false;    // the application opened the workbook
    bool scanned = false;   // the scan of the scope ran to its end (no scope counts as done)
    bool saved = false;     // the file on disk was rewritten
    bool cancelled = false; // stopped through the cancel flag: nothing was saved
    ScanResult scan;
    std::vector<std::string> warnings;  // from the engine, one sentence each
    std::optional<std::string> failure; // the first step that failed, as reported
};

using ApplicationFactory =
    std::function<std::unique_ptr<spreadsheet::Application>(const std::filesystem::path&)>;

// Runs the steps for the file. A failed step is reported and ends the file's work: the
// steps after it need what it should have given (a failed or cancelled scan is never saved,
// so the file stays as it was); the application, once created, is always quit. Nothing is
// thrown: every failure, whatever its type, is reported through events and the outcome.
FileOutcome convertFile(const ApplicationFactory& newApplication, const std::filesystem::path& path,
                        const FileJob& job, const FileEvents& events = {});

} // namespace brindlemark::conversion
