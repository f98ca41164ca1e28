#pragma once
// Formula results computed by LibreOffice Calc, for the built-in engines: the workbook is
// loaded hidden, recalculated in full and its formula cells read in bulk.

#include "spreadsheet/formula_calculator.h"

#include <functional>
#include <memory>

namespace brindlemark::spreadsheet::libreoffice {

class OfficeProcess;

// office hands out a running office process when a calculation needs one (starting it on
// first use); it throws AutomationError when LibreOffice cannot be started.
std::unique_ptr<FormulaCalculator>
makeLibreOfficeCalculator(std::function<std::shared_ptr<OfficeProcess>()> office);

} // namespace brindlemark::spreadsheet::libreoffice
