#include "conversion/cell_scan.h"

#include "conversion/conversion_table.h"
#include "spreadsheet/numfmt/numeric_text.h"

namespace brindlemark::conversion {

using spreadsheet::CellAddress;
using spreadsheet::CellKind;
using spreadsheet::CellRange;
using spreadsheet::Worksheet;

ScanError::ScanError(std::string cause, std::string sheet, CellAddress cell)
    : std::runtime_error(cause + " (cell " + sheet + "!" + spreadsheet::formatCellAddress(cell) +
                         ")"),
      cause_(std::move(cause)), sheet_(std::move(sheet)), cell_(cell) {}

namespace {

// The number a qualifying cell is converted from: its stored value when it holds a number,
// else the number its text shows.
double sourceNumber(const Worksheet& sheet, CellAddress cell, double shown) {
    const spreadsheet::CellValue value = sheet.value(cell);
    return value.kind == CellKind::Number ? value.number : shown;
}

void convertCell(Worksheet& sheet, CellAddress cell, const ScanOptions& options,
                 ScanResult& result) {
    const std::string text = sheet.text(cell);
    if (text.empty()) {
        // Nothing shown is nothing to convert; a listing still names a formula whose
        // result is not known, since the spreadsheet would have shown (and converted) it.
        if (options.observer) {
            const std::string reason = sheet.unknownTextReason(cell);
            if (!reason.empty())
                options.observer(CellVisit{sheet, cell, text, false, std::nullopt, reason});
        }
        return;
    }
    std::optional<double> shown = numfmt::readNumericText(text, options.locale);
    std::string_view skipReason;
    // A date shown as "2023" or "15" reads as a number, but multiplying its serial would
    // destroy the date.
    if (shown && sheet.showsDateOrTime(cell)) {
        shown.reset();
        skipReason = "date or time format";
    }
    std::optional<double> converted;
    std::optional<double> value;
    if (shown) value = sourceNumber(sheet, cell, *shown);
    if (value) converted = applyConversion(options.position, *value);
    if (converted && !options.dryRun) sheet.setValue(cell, *converted);
    if (converted) ++result.cellsConverted;
    if (options.observer)
        options.observer(
            CellVisit{sheet, cell, text, shown.has_value(), converted, skipReason, value});
}

void convertRange(Worksheet& sheet, const CellRange& range, const ScanOptions& options,
                  ScanResult& result) {
    // Cells never stored display nothing and are skipped, so only stored ones are visited.
    CellAddress current = range.first;
    std::uint32_t visited = 0;
    const auto checkCancel = [&] {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed))
            throw ScanCancelled();
    };
    checkCancel();
    try {
        sheet.forEachStoredCell(range, [&](CellAddress cell) {
            if ((++visited & 4095) == 0) checkCancel();
            current = cell;
            convertCell(sheet, cell, options, result);
        });
    } catch (const ScanError&) {
        throw;
    } catch (const ScanCancelled&) {
        throw;
    } catch (const std::exception& error) {
        throw ScanError(error.what(), sheet.name(), current);
    }
}

void convertWholeSheet(Worksheet& sheet, const ScanOptions& options, ScanResult& result) {
    // From A1 to the used range's bottom-right corner, even when the data start further in.
    const CellRange used = sheet.usedRange();
    convertRange(sheet, CellRange{{1, 1}, used.last}, options, result);
}

} // namespace

ScanResult ConvertWorkbook(spreadsheet::Workbook& workbook, const ScanOptions& options) {
    ScanResult result;
    for (std::size_t i = 0; i < workbook.worksheetCount(); ++i)
        convertWholeSheet(workbook.worksheet(i), options, result);
    return result;
}

ScanResult ConvertActiveSheet(spreadsheet::Workbook& workbook, const ScanOptions& options) {
    ScanResult result;
    convertWholeSheet(workbook.activeSheet(), options, result);
    return result;
}

ScanResult ConvertBlock(spreadsheet::Workbook&, Worksheet& sheet, const CellRange& block,
                        const ScanOptions& options) {
    ScanResult result;
    convertRange(sheet, block, options, result);
    return result;
}

} // namespace brindlemark::conversion
