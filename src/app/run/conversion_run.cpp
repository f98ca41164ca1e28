/*
 * Adapts the shared per-file conversion to the handler's statement numbers. convertFile builds a
 * FileJob from the run's choices and a set of FileEvents whose callbacks lead back into this
 * object. starting passes to the hourglass callback the numbers that come before each step. failed
 * maps the step to its statement through statementOf and hands it to report. chooseBlock turns the
 * user's picked block into a range reference by sheet name. The outcome's flags and warnings are
 * copied into a FileRunResult.
 */
#include "app/run/conversion_run.h"

namespace brindlemark::app {

using conversion::FileStep;
using conversion::Scope;

std::filesystem::path toFileSystemPath(const QString& path) {
    // The path is built from UTF-16 text, so the local 8-bit encoding plays no part.
    return std::filesystem::path(path.toStdU16String());
}

QString closingText(const RunTally& tally) {
    if (!tally.cancelled) return QStringLiteral("Done.");
    // For example, 5 files with 2 converted gives "2 of 5 files were converted; 3 were left
    // untouched."
    return QStringLiteral("Cancelled. %1 of %2 files were converted; %3 were left untouched.")
        .arg(tally.converted)
        .arg(tally.files)
        .arg(tally.files - tally.converted);
}

ConversionRun::ConversionRun(conversion::ApplicationFactory newApplication, RunChoices choices,
                             BlockChooser chooseBlock, Report report, Hourglass hourglass)
    : newApplication_(std::move(newApplication)), choices_(std::move(choices)),
      chooseBlock_(std::move(chooseBlock)), report_(std::move(report)),
      hourglass_(std::move(hourglass)) {}

// The statements that set the hourglass come before the step they lead into: 112 before
// opening, 116 before finding the workbook, 120 before the scope's scan, and 128 (active
// sheet) or 134 (block, before the picker) within it.
void ConversionRun::starting(FileStep step) {
    // Without an hourglass callback the numbers are not passed on anywhere.
    if (!hourglass_) return;
    switch (step) {
    case FileStep::Open:
        hourglass_(112);
        break;
    case FileStep::FindWorkbook:
        hourglass_(116);
        break;
    case FileStep::PickBlock:
        hourglass_(120);
        hourglass_(134);
        break;
    // A block scope gets its numbers at PickBlock, so Scan passes none for it.
    case FileStep::Scan:
        if (choices_.scope == Scope::Workbook) hourglass_(120);
        if (choices_.scope == Scope::ActiveSheet) {
            hourglass_(120);
            hourglass_(128);
        }
        break;
    case FileStep::Save:
    case FileStep::Quit:
        break;
    }
}

int ConversionRun::statementOf(FileStep step) const {
    switch (step) {
    case FileStep::Open:
        return 114;
    case FileStep::FindWorkbook:
        return 118;
    case FileStep::PickBlock:
        return 138;
    case FileStep::Scan:
        // A scan failure is reported under its scope's statement: 124 for a workbook, 130 for the
        // active sheet and 140 for any other scope.
        return choices_.scope == Scope::Workbook      ? 124
               : choices_.scope == Scope::ActiveSheet ? 130
                                                      : 140;
    case FileStep::Save:
        return 142;
    case FileStep::Quit:
        return 144;
    }
    // Reached only for a FileStep value outside the listed cases.
    return 0;
}

FileRunResult ConversionRun::convertFile(const QString& path) {
    conversion::FileJob job;
    job.scope = choices_.scope;
    job.scan = choices_.options;
    conversion::FileEvents events;
    events.starting = [this](FileStep step) { starting(step); };
    events.failed = [this](FileStep step, const std::string& message) {
        // The engine's message is taken as UTF-8.
        if (report_) report_(statementOf(step), QString::fromStdString(message));
    };
    events.chooseBlock =
        [this](spreadsheet::Workbook& workbook) -> std::optional<spreadsheet::SheetRangeReference> {
        const std::optional<PickedBlock> block =
            chooseBlock_ ? chooseBlock_(workbook) : std::nullopt;
        if (!block) return std::nullopt;
        // sheetIndex counts from 0 but the message counts from 1: index 3 in a workbook of 3
        // sheets reads "has no sheet number 4." The error is thrown out of the callback into
        // conversion::convertFile.
        if (block->sheetIndex >= workbook.worksheetCount())
            throw spreadsheet::AutomationError(workbook.path().string() + " has no sheet number " +
                                               std::to_string(block->sheetIndex + 1) + ".");
        // The reference names the sheet instead of holding its index.
        return spreadsheet::SheetRangeReference{workbook.worksheet(block->sheetIndex).name(),
                                                block->range};
    };
    const conversion::FileOutcome outcome =
        conversion::convertFile(newApplication_, toFileSystemPath(path), job, events);
    return {outcome.opened, outcome.scanned, outcome.saved, outcome.cancelled, outcome.warnings};
}

} // namespace brindlemark::app
