#pragma once
// Writes small .xlsx workbooks (numbers, texts, dates with a date format, formulas with their
// last value) for the sample files that ship with the program.

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace brindlemark::samples {

struct Number {
    double value;
};
struct Text {
    std::string value;
};
// A date as the serial day number spreadsheets count from 1899-12-30, shown as a date.
struct Date {
    double serial;
};
// A formula (without "=") and the value it computes, so the file shows it before recalculation.
struct Formula {
    std::string expression;
    double cachedValue;
};
struct Empty {};

using Cell = std::variant<Empty, Number, Text, Date, Formula>;
using Row = std::vector<Cell>;

struct Sheet {
    std::string name;
    std::vector<Row> rows; // from row 1, column A
};

struct WorkbookContent {
    std::vector<Sheet> sheets;
    std::size_t activeSheet = 0;
};

// Writes the workbook to path, replacing any file there. Throws std::runtime_error naming the
// file and the cause.
void writeXlsx(const std::filesystem::path& path, const WorkbookContent& content);

} // namespace brindlemark::samples
