#pragma once
// The three scans: every numeric cell of the whole workbook, of the active sheet or of a
// block is replaced by its converted value. A cell qualifies when the text it displays is
// not empty and reads as a number; the number converted is the cell's own value (all its
// digits, not just the ones shown), or for a number stored as text the number it shows.

#include "spreadsheet/automation.h"
#include "spreadsheet/numfmt/number_locale.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindlemark::conversion {

// One non-empty cell the scan looked at, for dry runs and listings.
struct CellVisit {
    const spreadsheet::Worksheet& sheet;
    spreadsheet::CellAddress cell;
    const std::string& text;
    bool numeric;
    std::optional<double> newValue; // what was (or in a dry run would be) written
    // Why a cell that shows a number, or whose text is unknown, is left alone.
    std::string_view skipReason = {};
    // The full number converted (the stored value, not the digits shown), for a cell that
    // shows a number.
    std::optional<double> value = {};
};

struct ScanOptions {
    int position = -1; // conversion position in the chooser; -1 picks none
    numfmt::NumberLocale locale = numfmt::NumberLocale::usEnglish();
    bool dryRun = false; // look and report, write nothing
    std::function<void(const CellVisit&)> observer;
    // Set from another thread to stop the scan: it is checked every few thousand cells.
    const std::atomic<bool>* cancel = nullptr;
};

// A scan stopped through the cancel flag. Like a failed scan, its workbook must not be saved.
class ScanCancelled : public std::runtime_error {
  public:
    ScanCancelled() : std::runtime_error("The conversion was cancelled.") {}
};

struct ScanResult {
    std::int64_t cellsConverted = 0;
};

// A scan that failed part-way: names the sheet and cell and keeps the cause's message.
// Cells before it may already hold new values, so the caller must not save the workbook.
class ScanError : public std::runtime_error {
  public:
    ScanError(std::string cause, std::string sheet, spreadsheet::CellAddress cell);
    const std::string& cause() const { return cause_; }
    const std::string& sheet() const { return sheet_; }
    spreadsheet::CellAddress cell() const { return cell_; }

  private:
    std::string cause_;
    std::string sheet_;
    spreadsheet::CellAddress cell_;
};

ScanResult ConvertWorkbook(spreadsheet::Workbook& workbook, const ScanOptions& options);
ScanResult ConvertActiveSheet(spreadsheet::Workbook& workbook, const ScanOptions& options);
// The block lies on `sheet`; the workbook is the one that holds it.
ScanResult ConvertBlock(spreadsheet::Workbook& workbook, spreadsheet::Worksheet& sheet,
                        const spreadsheet::CellRange& block, const ScanOptions& options);

} // namespace brindlemark::conversion
