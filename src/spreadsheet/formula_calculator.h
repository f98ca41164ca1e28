#pragma once
// Computing formula results. The built-in engines keep the results a workbook was saved
// with but evaluate no formula themselves: when they change values that formulas depend
// on, or read formulas saved without a result, they ask a calculator for what a
// spreadsheet computes.

#include "automation.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace brindlemark::spreadsheet {

struct FormulaResult {
    CellAddress cell;
    CellValue value; // Number, Text, Boolean or Error
};

// The result of every formula cell, by worksheet name, in row-major order.
using FormulaResults = std::map<std::string, std::vector<FormulaResult>>;

class FormulaCalculator {
  public:
    virtual ~FormulaCalculator() = default;

    // Loads the workbook file (a scratch copy the caller owns), recalculates every formula
    // and returns the results. Throws AutomationError saying why it cannot.
    virtual FormulaResults calculate(const std::filesystem::path& workbook) = 0;
};

} // namespace brindlemark::spreadsheet
