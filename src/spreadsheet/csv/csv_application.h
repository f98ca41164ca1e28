#pragma once
// The built-in engine for delimited text tables (.csv, .tsv, .txt): each file is a workbook
// with one sheet named after the file. Every field is a cell that shows its text as it
// stands; a field whose text reads as a number under the locale has the value kind Number
// (so value() and the displayed text agree), any other non-empty field is Text.

#include "spreadsheet/automation.h"
#include "spreadsheet/numfmt/number_locale.h"

#include <memory>
#include <string>

namespace brindlemark::spreadsheet::csv {

std::unique_ptr<Application> makeCsvApplication(numfmt::NumberLocale locale);

// The text a number is written as: shortest text that reads back as the same double, with
// the locale's decimal separator and no grouping.
std::string formatNumberForTable(double number, const numfmt::NumberLocale& locale);

} // namespace brindlemark::spreadsheet::csv
