#include "spreadsheet/libreoffice/calc_sheet_cache.h"

#include "spreadsheet/csv/csv_table.h"
#include "spreadsheet/libreoffice/uno_text.h"
#include "spreadsheet/workbook_file.h"

#include <algorithm>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/CellProtection.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <cstdlib>

namespace brindlemark::spreadsheet::libreoffice {

namespace {

namespace uno = css::uno;
using css::table::CellRangeAddress;

CellRange toRange(const CellRangeAddress& address) {
    return {{address.StartRow + 1, address.StartColumn + 1},
            {address.EndRow + 1, address.EndColumn + 1}};
}

uno::Sequence<CellRangeAddress> contentRanges(const uno::Reference<css::sheet::XSpreadsheet>& sheet,
                                              sal_Int16 flags) {
    uno::Reference<css::sheet::XCellRangesQuery> query(sheet, uno::UNO_QUERY_THROW);
    return query->queryContentCells(flags)->getRangeAddresses();
}

// The office's own displayed texts, all cells of a sheet at once: its text export with
// "save cell contents as shown" writes exactly what each cell shows. Tab-separated, UTF-8,
// one line per row from A1.
csv::CsvTable exportDisplayedTexts(const uno::Reference<css::frame::XStorable>& document,
                                   int sheetIndex) {
    const ScratchFolder folder("sheet-texts");
    const auto arguments = properties(
        {property("FilterName", uno::Any(OUString("Text - txt - csv (StarCalc)"))),
         property("FilterOptions", uno::Any(toUno("9,34,76,1,,0,false,true,true,false,false," +
                                                  std::to_string(sheetIndex + 1))))});
    document->storeToURL(fileUrl(folder.path() / "sheet.csv"), arguments);
    // The office adds the sheet name to the file name when it exports a single sheet.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        return csv::CsvTable::parseWithDelimiter(readWholeFile(entry.path()), '\t');
    return csv::CsvTable::parseWithDelimiter({}, '\t');
}

bool showsDateOrTime(const uno::Reference<css::util::XNumberFormats>& numberFormats,
                     const uno::Reference<css::beans::XPropertySet>& cells) {
    sal_Int32 key = 0;
    if (!(cells->getPropertyValue("NumberFormat") >>= key)) return false;
    const auto format = numberFormats->getByKey(key);
    if (!format.is()) return false;
    sal_Int16 type = 0;
    format->getPropertyValue("Type") >>= type;
    using namespace css::util::NumberFormat;
    return (type & (DATE | TIME | DATETIME)) != 0;
}

} // namespace

const StoredCell* SheetContent::find(CellAddress cell) const {
    const auto found = std::lower_bound(
        cells.begin(), cells.end(), cell,
        [](const StoredCell& stored, CellAddress address) { return stored.cell < address; });
    return found != cells.end() && found->cell == cell ? &*found : nullptr;
}

namespace {

// The office hands a rectangle back as one message: large ones are read in slices of rows.
constexpr std::int64_t kCellsPerRead = 1 << 18;

// What every cell with content holds, read in bulk rectangle by rectangle.
std::vector<StoredCell> readStoredValues(const uno::Reference<css::sheet::XSpreadsheet>& sheet) {
    using namespace css::sheet;
    std::vector<StoredCell> cells;
    const auto ranges = contentRanges(sheet, CellFlags::VALUE | CellFlags::DATETIME |
                                                 CellFlags::STRING | CellFlags::FORMULA);
    for (const auto& range : ranges) {
        const std::int64_t width = range.EndColumn - range.StartColumn + 1;
        const sal_Int32 rowsPerRead =
            static_cast<sal_Int32>(std::max<std::int64_t>(1, kCellsPerRead / width));
        for (sal_Int32 top = range.StartRow; top <= range.EndRow; top += rowsPerRead) {
            const sal_Int32 bottom = std::min(range.EndRow, top + rowsPerRead - 1);
            uno::Reference<XCellRangeData> data(
                sheet->getCellRangeByPosition(range.StartColumn, top, range.EndColumn, bottom),
                uno::UNO_QUERY_THROW);
            const auto rows = data->getDataArray();
            for (sal_Int32 i = 0; i < rows.getLength(); ++i) {
                for (sal_Int32 j = 0; j < rows[i].getLength(); ++j) {
                    StoredCell& stored = cells.emplace_back();
                    stored.cell = {top + i + 1, range.StartColumn + j + 1};
                    double number = 0;
                    OUString text;
                    if (rows[i][j] >>= number)
                        stored.value = {CellKind::Number, number, {}};
                    else if (rows[i][j] >>= text)
                        stored.value = {CellKind::Text, 0.0, fromUno(text)};
                    else
                        stored.value = {CellKind::Error, 0.0, {}}; // formula errors come back void
                }
            }
        }
    }
    std::sort(cells.begin(), cells.end(),
              [](const StoredCell& a, const StoredCell& b) { return a.cell < b.cell; });
    return cells;
}

// The displayed texts from the office's text export of the whole sheet: one call for a
// sheet whose cells fill its area.
void readTextsByExport(const uno::Reference<css::frame::XStorable>& document, int sheetIndex,
                       std::vector<StoredCell>& cells) {
    const auto table = exportDisplayedTexts(document, sheetIndex);
    const auto& records = table.records();
    for (StoredCell& stored : cells) {
        const auto row = static_cast<std::size_t>(stored.cell.row - 1);
        const auto column = static_cast<std::size_t>(stored.cell.column - 1);
        if (row < records.size() && column < records[row].fields.size())
            stored.text = records[row].fields[column].text;
    }
}

// The displayed texts asked cell by cell: for a few cells spread over a large area, whose
// export would be mostly empty fields (a cell at XFD1048576 would make it billions).
void readTextsByCell(const uno::Reference<css::sheet::XSpreadsheet>& sheet,
                     std::vector<StoredCell>& cells) {
    for (StoredCell& stored : cells) {
        uno::Reference<css::text::XText> text(
            sheet->getCellByPosition(stored.cell.column - 1, stored.cell.row - 1),
            uno::UNO_QUERY_THROW);
        stored.text = fromUno(text->getString());
    }
}

} // namespace

SheetContent loadSheetContent(const uno::Reference<css::frame::XStorable>& document,
                              const uno::Reference<css::sheet::XSpreadsheet>& sheet,
                              int sheetIndex) {
    SheetContent content;
    {
        auto cursor = sheet->createCursor();
        uno::Reference<css::sheet::XUsedAreaCursor> used(cursor, uno::UNO_QUERY_THROW);
        used->gotoStartOfUsedArea(false);
        used->gotoEndOfUsedArea(true);
        uno::Reference<css::sheet::XCellRangeAddressable> address(cursor, uno::UNO_QUERY_THROW);
        content.bounds = toRange(address->getRangeAddress());
    }
    content.cells = readStoredValues(sheet);
    // The export writes every cell from A1 to the end of the used area; it pays while the
    // cells with content are a fair share of those.
    const CellRange exported{{1, 1}, content.bounds.last};
    const auto area = static_cast<std::uint64_t>(exported.rowCount()) *
                      static_cast<std::uint64_t>(exported.columnCount());
    if (!content.cells.empty()) {
        if (area <= 8 * content.cells.size() + 4096)
            readTextsByExport(document, sheetIndex, content.cells);
        else
            readTextsByCell(sheet, content.cells);
    }
    for (StoredCell& stored : content.cells)
        if (stored.value.kind == CellKind::Error) stored.value.text = stored.text;

    uno::Reference<css::util::XProtectable> protectable(sheet, uno::UNO_QUERY);
    content.isProtected = protectable.is() && protectable->isProtected();
    // Cells sharing a format share their number format and protection: one question per
    // format.
    uno::Reference<css::util::XNumberFormatsSupplier> formatsSupplier(document,
                                                                      uno::UNO_QUERY_THROW);
    const auto numberFormats = formatsSupplier->getNumberFormats();
    uno::Reference<css::sheet::XUniqueCellFormatRangesSupplier> formats(sheet,
                                                                        uno::UNO_QUERY_THROW);
    const auto groups = formats->getUniqueCellFormatRanges();
    for (sal_Int32 i = 0; i < groups->getCount(); ++i) {
        uno::Reference<css::beans::XPropertySet> properties(groups->getByIndex(i),
                                                            uno::UNO_QUERY_THROW);
        uno::Reference<css::sheet::XSheetCellRanges> ranges(properties, uno::UNO_QUERY_THROW);
        const auto addresses = ranges->getRangeAddresses();
        if (showsDateOrTime(numberFormats, properties))
            for (const auto& range : addresses)
                content.datesAndTimes.push_back(toRange(range));
        if (!content.isProtected) continue;
        css::util::CellProtection protection;
        properties->getPropertyValue("CellProtection") >>= protection;
        if (protection.IsLocked) continue;
        for (const auto& range : addresses)
            content.unlocked.push_back(toRange(range));
    }
    return content;
}

void writeValues(const uno::Reference<css::sheet::XSpreadsheet>& sheet,
                 const std::map<CellAddress, double>& values) {
    // Runs of neighbouring cells within a row, then runs of rows with the same columns
    // stacked into one rectangle.
    struct Run {
        std::int32_t row;
        std::int32_t firstColumn;
        std::int32_t lastColumn;
    };
    std::vector<Run> runs;
    for (const auto& [cell, number] : values) {
        if (!runs.empty() && runs.back().row == cell.row &&
            runs.back().lastColumn + 1 == cell.column)
            runs.back().lastColumn = cell.column;
        else
            runs.push_back({cell.row, cell.column, cell.column});
    }
    std::vector<std::vector<Run>> stacks; // runs of consecutive rows over the same columns
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> openStack;
    for (const Run& run : runs) {
        const auto key = std::make_pair(run.firstColumn, run.lastColumn);
        const auto open = openStack.find(key);
        if (open != openStack.end() && stacks[open->second].back().row + 1 == run.row) {
            stacks[open->second].push_back(run);
        } else {
            openStack[key] = stacks.size();
            stacks.push_back({run});
        }
    }
    for (const auto& stack : stacks) {
        const Run& top = stack.front();
        const auto width = top.lastColumn - top.firstColumn + 1;
        uno::Sequence<uno::Sequence<uno::Any>> rows(static_cast<sal_Int32>(stack.size()));
        auto* rowData = rows.getArray();
        for (std::size_t i = 0; i < stack.size(); ++i) {
            uno::Sequence<uno::Any> row(width);
            auto* cells = row.getArray();
            for (std::int32_t j = 0; j < width; ++j)
                cells[j] <<= values.at({stack[i].row, top.firstColumn + j});
            rowData[i] = std::move(row);
        }
        uno::Reference<css::sheet::XCellRangeData> target(
            sheet->getCellRangeByPosition(top.firstColumn - 1, top.row - 1, top.lastColumn - 1,
                                          stack.back().row - 1),
            uno::UNO_QUERY_THROW);
        target->setDataArray(rows);
    }
}

} // namespace brindlemark::spreadsheet::libreoffice
