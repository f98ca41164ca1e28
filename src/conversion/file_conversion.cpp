#include "conversion/file_conversion.h"

#include "platform/file_replace.h"
#include "platform/path_text.h"
#include "spreadsheet/name_text.h"
#include "spreadsheet/workbook_file.h"

namespace brindlemark::conversion {

using spreadsheet::AutomationError;
using spreadsheet::quoted;

std::optional<Scope> scopeFromName(std::string_view name) {
    if (name == "workbook") return Scope::Workbook;
    if (name == "sheet") return Scope::ActiveSheet;
    if (name == "block") return Scope::Block;
    return std::nullopt;
}

spreadsheet::Worksheet& blockSheet(spreadsheet::Workbook& workbook,
                                   const std::optional<std::string>& sheetName) {
    if (!sheetName) return workbook.activeSheet();
    // The spreadsheet application finds sheets without regard to case; a name that matches
    // exactly still wins over one that differs only in case.
    for (std::size_t i = 0; i < workbook.worksheetCount(); ++i)
        if (workbook.worksheet(i).name() == *sheetName) return workbook.worksheet(i);
    for (std::size_t i = 0; i < workbook.worksheetCount(); ++i)
        if (spreadsheet::equalsIgnoringAsciiCase(workbook.worksheet(i).name(), *sheetName))
            return workbook.worksheet(i);
    throw AutomationError(platform::utf8(workbook.path()) + " has no worksheet named \"" +
                          *sheetName + "\".");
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
    std::filesystem::path name = path.stem();
    name += ".bak";
    name += path.extension();
    backup.replace_filename(name);
    return backup;
}

bool saveIfModified(spreadsheet::Workbook& workbook, bool backup) {
    if (!workbook.modified()) return false;
    // A backup is never replaced: the first one kept is the true original, and a second run
    // would otherwise put the once-converted file in its place.
    std::error_code error;
    if (backup && !std::filesystem::exists(backupPathFor(workbook.path()), error)) {
        // Copied beside and renamed into place like a save, so that an interrupted copy
        // never leaves half a backup in place of an earlier whole one.
        try {
            spreadsheet::replaceFileAtomically(
                backupPathFor(workbook.path()), [&](const std::filesystem::path& temporary) {
                    platform::copyFileContent(workbook.path(), temporary);
                });
        } catch (const std::exception& error) {
            throw AutomationError("Could not keep a backup of " + platform::utf8(workbook.path()) +
                                  ": " + error.what());
        }
    }
    workbook.save();
    return true;
}

namespace {

bool cancelRequested(const ScanOptions& options) {
    return options.cancel && options.cancel->load(std::memory_order_relaxed);
}

// Runs the steps of one file: announces each, and turns any failure into a report, so that
// no exception of any engine ends the caller's batch.
class StepRunner {
  public:
    StepRunner(const FileEvents& events, FileOutcome& outcome)
        : events_(events), outcome_(outcome) {}

    bool run(FileStep step, const std::function<void()>& work) {
        if (events_.starting) events_.starting(step);
        try {
            work();
            return true;
        } catch (const std::exception& error) {
            fail(step, error.what());
        } catch (...) {
            fail(step, "the spreadsheet engine failed without saying why");
        }
        return false;
    }

  private:
    void fail(FileStep step, const std::string& message) {
        if (!outcome_.failure) outcome_.failure = message;
        if (events_.failed) events_.failed(step, message);
    }

    const FileEvents& events_;
    FileOutcome& outcome_;
};

// The scan of the scope. A scan stopped part-way leaves new values in memory only: the
// workbook is discarded, which the message says.
void scanStep(StepRunner& steps, spreadsheet::Workbook& workbook, const std::filesystem::path& path,
              const FileJob& job, const std::optional<spreadsheet::SheetRangeReference>& block,
              FileOutcome& outcome) {
    steps.run(FileStep::Scan, [&] {
        try {
            outcome.scan = scanWorkbook(workbook, job.scope, block, job.scan);
            outcome.scanned = true;
        } catch (const ScanCancelled&) {
            outcome.cancelled = true;
        } catch (const std::exception& error) {
            const std::string cause = error.what();
            const bool namesFile = cause.find(platform::utf8(path)) != std::string::npos;
            throw AutomationError(cause + ". " + (namesFile ? "The workbook" : quoted(path)) +
                                  " was not saved and is unchanged.");
        }
    });
}

} // namespace

FileOutcome convertFile(const ApplicationFactory& newApplication, const std::filesystem::path& path,
                        const FileJob& job, const FileEvents& events) {
    FileOutcome outcome;
    if (cancelRequested(job.scan)) {
        outcome.cancelled = true;
        return outcome;
    }
    StepRunner steps(events, outcome);
    std::unique_ptr<spreadsheet::Application> application;
    steps.run(FileStep::Open, [&] {
        // What an earlier, interrupted save of this file left behind goes first.
        if (!job.scan.dryRun) spreadsheet::removeStaleReplacements(path);
        application = newApplication(path);
        application->open(path);
        outcome.opened = true;
    });
    spreadsheet::Workbook* workbook = nullptr;
    if (outcome.opened) {
        steps.run(FileStep::FindWorkbook, [&] {
            const std::size_t count = application->workbookCount();
            if (count == 0)
                throw AutomationError(quoted(path) + " was opened but no workbook is open.");
            workbook = &application->workbook(count - 1); // the one just opened
        });
    }
    if (workbook) {
        std::optional<spreadsheet::SheetRangeReference> block;
        const bool ready = job.scope != Scope::Block || steps.run(FileStep::PickBlock, [&] {
            if (events.chooseBlock) block = events.chooseBlock(*workbook);
            if (!block)
                throw AutomationError("No block of cells was chosen for " + quoted(path) +
                                      "; the workbook was left unchanged.");
            blockSheet(*workbook, block->sheetName);
        });
        if (ready && cancelRequested(job.scan)) outcome.cancelled = true;
        if (ready && !outcome.cancelled) scanStep(steps, *workbook, path, job, block, outcome);
        if (outcome.scanned && !job.scan.dryRun) {
            steps.run(FileStep::Save,
                      [&] { outcome.saved = saveIfModified(*workbook, job.backup); });
        }
        outcome.warnings = workbook->warnings();
    }
    // Quitting discards whatever was not saved, so nothing half-converted reaches the disk.
    if (application) {
        workbook = nullptr;
        steps.run(FileStep::Quit, [&] {
            const std::unique_ptr<spreadsheet::Application> done = std::move(application);
            done->quit();
        });
    }
    return outcome;
}

} // namespace brindlemark::conversion
