// libFuzzer target: the built-in text table engine on the input as a .csv file. The table
// is walked as a conversion walks it, a few numeric fields get a converted number, one
// cell past the table's end gets a number too, and the file is saved and opened again.
// Faults besides crashes, sanitizer reports, leaks and hangs: a written cell that does not
// read back its number, or a field the save did not write whose bytes changed (the engine
// copies every untouched field byte for byte).

#include "fuzz_locales.h"
#include "scratch_folder.h"
#include "spreadsheet/automation.h"
#include "spreadsheet/csv/csv_application.h"
#include "spreadsheet/csv/csv_table.h"
#include "spreadsheet/workbook_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

using namespace brindlemark;
using spreadsheet::CellAddress;
using spreadsheet::CellValue;

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "fuzz_csv: %s\n", what.c_str());
    std::abort();
}

std::string describe(CellAddress cell) {
    return "cell " + spreadsheet::formatCellAddress(cell);
}

std::string_view rawField(const spreadsheet::csv::CsvTable& table,
                          const spreadsheet::csv::CsvField& field) {
    return std::string_view(table.bytes()).substr(field.begin, field.end - field.begin);
}

void tryWrite(spreadsheet::Worksheet& sheet, std::map<CellAddress, double>& written,
              CellAddress cell, double number) {
    try {
        sheet.setValue(cell, number);
        written[cell] = number;
    } catch (const spreadsheet::AutomationError&) {
        // Outside the sheet: nothing written.
    }
}

std::map<CellAddress, double> walkAndWrite(spreadsheet::Worksheet& sheet) {
    std::map<CellAddress, double> written;
    const spreadsheet::CellRange used = sheet.usedRange();
    int conversions = 3;
    sheet.forEachStoredCell(used, [&](CellAddress cell) {
        (void)sheet.text(cell);
        const CellValue value = sheet.value(cell);
        if (value.kind == spreadsheet::CellKind::Number && conversions > 0) {
            --conversions;
            tryWrite(sheet, written, cell, value.number * 2.54 + 1.0);
        }
    });
    if (used.last.row < spreadsheet::kMaxRows)
        tryWrite(sheet, written, {used.last.row + 1, used.last.column}, 42.5);
    return written;
}

// Every field the save did not write keeps its bytes, read with the table's own delimiter
// as the engine itself reads the saved bytes.
void checkUntouchedFields(const spreadsheet::csv::CsvTable& before, const std::string& saved,
                          const std::map<CellAddress, double>& written) {
    const auto after =
        spreadsheet::csv::CsvTable::parseWithDelimiter(saved, before.layout().delimiter);
    if (after.records().size() < before.records().size()) fault("the save lost rows");
    for (std::size_t r = 0; r < before.records().size(); ++r) {
        const auto& oldFields = before.records()[r].fields;
        const auto& newFields = after.records()[r].fields;
        if (newFields.size() < oldFields.size())
            fault("row " + std::to_string(r + 1) + " lost fields in the save");
        for (std::size_t c = 0; c < oldFields.size(); ++c) {
            const CellAddress cell{static_cast<std::int32_t>(r + 1),
                                   static_cast<std::int32_t>(c + 1)};
            if (written.contains(cell)) continue;
            if (rawField(before, oldFields[c]) != rawField(after, newFields[c]))
                fault(describe(cell) + " changed its bytes in the save");
        }
    }
}

void checkWrittenCells(const std::filesystem::path& path, const numfmt::NumberLocale& locale,
                       const std::map<CellAddress, double>& written) {
    const auto application = spreadsheet::csv::makeCsvApplication(locale);
    spreadsheet::Workbook* book = nullptr;
    try {
        book = &application->open(path);
    } catch (const std::exception& error) {
        fault(std::string("the saved table cannot be opened again: ") + error.what());
    }
    spreadsheet::Worksheet& sheet = book->worksheet(0);
    for (const auto& [cell, number] : written) {
        const CellValue value = sheet.value(cell);
        if (value.kind != spreadsheet::CellKind::Number || value.number != number)
            fault(describe(cell) + " does not read back the number written (it reads \"" +
                  sheet.text(cell) + "\")");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto path = fuzz::scratchFolder().write("table.csv", bytes);
    const auto& locale = fuzz::fuzzLocale(size);
    std::map<CellAddress, double> written;
    {
        const auto application = spreadsheet::csv::makeCsvApplication(locale);
        try {
            spreadsheet::Workbook& book = application->open(path);
            written = walkAndWrite(book.worksheet(0));
            if (written.empty()) return 0;
            book.save();
        } catch (const std::exception&) {
            return 0; // refused with a message
        }
    }
    const std::string saved = spreadsheet::readWholeFile(path);
    checkUntouchedFields(spreadsheet::csv::CsvTable::parse(bytes, ','), saved, written);
    checkWrittenCells(path, locale, written);
    return 0;
}
