#pragma once
// The built-in engine: reads and writes Office Open XML workbooks directly, without a
// spreadsheet program.

#include "spreadsheet/automation.h"
#include "spreadsheet/formula_calculator.h"
#include "spreadsheet/numfmt/number_locale.h"

#include <memory>

namespace brindlemark::spreadsheet::ooxml {

// Numbers are shown with the given separators, as the user's spreadsheet would show them.
// The calculator (may be null) computes formula results the engine cannot; it must outlive
// the application.
std::unique_ptr<Application> makeOoxmlApplication(const numfmt::NumberLocale& locale,
                                                  FormulaCalculator* calculator = nullptr);

} // namespace brindlemark::spreadsheet::ooxml
