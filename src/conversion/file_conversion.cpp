#include "conversion/file_conversion.h"

#include "spreadsheet/workbook_file.h"

namespace brindlemark::conversion {

using spreadsheet::AutomationError;

std::optional<Scope> scopeFromName(std::string_view name) {
    if (name == "workbook") return Scope::Workbook;
    if (name == "sheet") return Scope::ActiveSheet;
    if (name == "block") return Scope::Block;
    return std::nullopt;
}

spreadsheet::Worksheet& blockSheet(spreadsheet::Workbook& workbook,
                                   const std::optional<std::string>& sheetName) {
    if (!sheetName) return workbook.activeSheet();
    for (std::size_t i = 0; i < workbook.worksheetCount(); ++i)
        if (workbook.worksheet(i).name() == *sheetName) return workbook.worksheet(i);
    throw AutomationError(workbook.path().string() + " has no worksheet named \"" + *sheetName +
                          "\".");
}

ScanResult scanWorkbook(spreadsheet::Workbook& workbook, Scope scope,
                        const std::optional<spreadsheet::SheetRangeReference>& block,
                        const ScanOptions& options) {
    switch (scope) {
    case Scope::Workbook:
        return ConvertWorkbook(workbook, options);
    case Scope::ActiveSheet:
        return ConvertActiveSheet(workbook, options);
    case Scope::Block:
        if (!block) throw AutomationError("No block of cells was chosen.");
        return ConvertBlock(workbook, blockSheet(workbook, block->sheetName), block->range,
                            options);
    case Scope::None:
        break;
    }
    return {};
}

std::filesystem::path backupPathFor(const std::filesystem::path& path) {
    std::filesystem::path backup = path;
    backup.replace_filename(path.stem().string() + ".bak" + path.extension().string());
    return backup;
}

bool saveIfModified(spreadsheet::Workbook& workbook, bool backup) {
    if (!workbook.modified()) return false;
    if (backup) {
        // Copied beside and renamed into place like a save, so that an interrupted copy
        // never leaves half a backup in place of an earlier whole one.
        try {
            spreadsheet::replaceFileAtomically(
                backupPathFor(workbook.path()), [&](const std::filesystem::path& temporary) {
                    std::filesystem::copy_file(workbook.path(), temporary,
                                               std::filesystem::copy_options::overwrite_existing);
                });
        } catch (const std::exception& error) {
            throw AutomationError("Could not keep a backup of " + workbook.path().string() + ": " +
                                  error.what());
        }
    }
    workbook.save();
    return true;
}

namespace {

// Quits the application however the conversion ends, so nothing unsaved reaches the disk.
class QuitOnExit {
  public:
    explicit QuitOnExit(spreadsheet::Application& application) : application_(application) {}
    ~QuitOnExit() {
        try {
            application_.quit();
        } catch (...) {
            // Quitting only discards; a failure here changes nothing on disk.
        }
    }
    QuitOnExit(const QuitOnExit&) = delete;
    QuitOnExit& operator=(const QuitOnExit&) = delete;

  private:
    spreadsheet::Application& application_;
};

} // namespace

FileOutcome convertFile(spreadsheet::Application& application, const std::filesystem::path& path,
                        Scope scope, const std::optional<spreadsheet::SheetRangeReference>& block,
                        const ScanOptions& options, bool backup) {
    // What an earlier, interrupted save of this file left behind goes before this one starts.
    if (!options.dryRun) spreadsheet::removeStaleReplacements(path);
    QuitOnExit quit(application);
    spreadsheet::Workbook& workbook = application.open(path);
    FileOutcome outcome;
    outcome.scan = scanWorkbook(workbook, scope, block, options);
    if (!options.dryRun) outcome.saved = saveIfModified(workbook, backup);
    outcome.warnings = workbook.warnings();
    return outcome;
}

} // namespace brindlemark::conversion
