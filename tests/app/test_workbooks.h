#pragma once
// Small real .xlsx workbooks for the window's tests, written with the tests' own package
// writer and read back through the same engines the program uses.

#include "spreadsheet/engine_set.h"
#include "workbook_builder.h"

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

namespace brindlemark::testing {

namespace ooxml_testing = spreadsheet::ooxml::testing;

// <sheetData> content: one row per value in column A, then the same values in column B.
inline std::string numberRows(const std::vector<double>& values) {
    std::string rows;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string row = std::to_string(i + 1);
        const std::string value = std::to_string(values[i]);
        rows += "<row r=\"" + row + "\"><c r=\"A" + row + "\"><v>" + value + "</v></c><c r=\"B" +
                row + "\"><v>" + value + "</v></c></row>";
    }
    return rows;
}

// One sheet "Sheet1" with the values in A1:A<n> and B1:B<n>.
inline void writeNumbersWorkbook(const std::filesystem::path& path,
                                 const std::vector<double>& values) {
    ooxml_testing::WorkbookBuilder().sheet({"Sheet1", numberRows(values)}).writeTo(path);
}

inline QString qPath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

inline std::vector<QString> asList(const std::vector<std::filesystem::path>& paths) {
    std::vector<QString> texts;
    for (const auto& path : paths)
        texts.push_back(qPath(path));
    return texts;
}

// The number a cell holds now, read from the file on disk.
inline double numberAt(const std::filesystem::path& path, std::size_t sheet,
                       spreadsheet::CellAddress cell) {
    spreadsheet::EngineSet engines(numfmt::NumberLocale::usEnglish());
    auto application = engines.applicationFor(path);
    spreadsheet::Workbook& workbook = application->open(path);
    const double number = workbook.worksheet(sheet).value(cell).number;
    application->quit();
    return number;
}

} // namespace brindlemark::testing
