#include "ooxml_worksheet.h"

#include "cell_element.h"
#include "platform/path_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace brindlemark::spreadsheet::ooxml {
namespace {

// A stored number is an XML double: whitespace around it does not count and a "+" may lead.
std::optional<double> readDouble(std::string_view text) {
    constexpr std::string_view kWhitespace = " \t\r\n";
    const auto first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::size_t> readIndex(std::string_view text) {
    std::size_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

OoxmlWorksheet::OoxmlWorksheet(WorkbookContext& context, std::string name, bool hidden,
                               std::string partName, WorksheetPart part)
    : context_(context), name_(std::move(name)), hidden_(hidden), partName_(std::move(partName)),
      part_(std::move(part)) {}

const WorksheetPart& OoxmlWorksheet::part() const {
    if (!part_) {
        part_.emplace(std::move(pendingBytes_), partName_);
        pendingBytes_ = {};
    }
    return *part_;
}

WorksheetPart& OoxmlWorksheet::part() {
    return const_cast<WorksheetPart&>(std::as_const(*this).part());
}

void OoxmlWorksheet::replaceBytes(std::string bytes) {
    part_.reset();
    pendingBytes_ = std::move(bytes);
}

CellRange OoxmlWorksheet::usedRange() const {
    std::optional<CellRange> used;
    for (const CellRecord& cell : part().cells()) {
        if (cell.empty()) continue;
        const CellAddress address = cell.address();
        if (!used) {
            used = CellRange{address, address};
            continue;
        }
        used->first.row = std::min(used->first.row, address.row);
        used->first.column = std::min(used->first.column, address.column);
        used->last.row = std::max(used->last.row, address.row);
        used->last.column = std::max(used->last.column, address.column);
    }
    return used.value_or(CellRange{{1, 1}, {1, 1}});
}

CellValue OoxmlWorksheet::value(CellAddress address) const {
    const auto& sheet = part();
    const auto index = sheet.find(address);
    if (!index) return {};
    return valueOf(sheet.cells()[*index]);
}

CellValue OoxmlWorksheet::valueOf(const CellRecord& cell) const {
    const auto& sheet = part();
    if (cell.has(CellRecord::Written)) return {CellKind::Number, cell.writtenNumber(), {}};
    if (cell.has(CellRecord::HasFormula) && !computedResults_.empty()) {
        const auto computed = computedResults_.find(cell.address());
        if (computed != computedResults_.end()) return computed->second;
    }
    return storedValueOf(cell);
}

CellValue OoxmlWorksheet::storedValueOf(const CellRecord& cell) const {
    const auto& sheet = part();
    if (!cell.has(CellRecord::HasValue)) return {};
    const std::string_view raw = sheet.rawValue(cell);
    switch (cell.type) {
    case StoredType::Number:
        if (const auto number = readDouble(raw)) return {CellKind::Number, *number, {}};
        return {};
    case StoredType::SharedString:
        return {CellKind::Text, 0.0, sharedStringOf(cell)};
    case StoredType::InlineString:
        return {CellKind::Text, 0.0, inlineStringOf(sheet.element(cell))};
    case StoredType::FormulaString:
    case StoredType::IsoDate:
        return {CellKind::Text, 0.0, valueTextOf(sheet.element(cell))};
    case StoredType::Boolean:
        return {CellKind::Boolean, raw == "1" || raw == "true" ? 1.0 : 0.0, {}};
    case StoredType::Error:
        return {CellKind::Error, 0.0, valueTextOf(sheet.element(cell))};
    }
    return {};
}

// A cell that points past the end of the string table is damage: reading it as empty
// would hide that the workbook is broken, so it stops the work on this file instead.
const std::string& OoxmlWorksheet::sharedStringOf(const CellRecord& cell) const {
    const std::string_view raw = part().rawValue(cell);
    const auto item = readIndex(raw);
    if (!item || *item >= context_.sharedStrings.size()) {
        throw AutomationError(platform::utf8(context_.path) + " is damaged: cell " +
                              formatCellAddress(cell.address()) + " of the sheet \"" + name_ +
                              "\" refers to shared string \"" + std::string(raw) +
                              "\", but the workbook has " +
                              std::to_string(context_.sharedStrings.size()) + " shared strings");
    }
    return context_.sharedStrings[*item];
}

std::string OoxmlWorksheet::text(CellAddress address) const {
    const auto& sheet = part();
    const auto index = sheet.find(address);
    if (!index) return {};
    const CellRecord& cell = sheet.cells()[*index];
    const auto& format = context_.formatOf(cell.style);
    // Shared strings are by far the most common text; they are formatted where they are
    // kept instead of being copied into a CellValue first.
    if (cell.type == StoredType::SharedString && cell.has(CellRecord::HasValue) &&
        !cell.has(CellRecord::Written)) {
        return format.formatText(sharedStringOf(cell));
    }
    const CellValue content = valueOf(cell);
    switch (content.kind) {
    case CellKind::Empty:
        return {};
    case CellKind::Number:
        return format.format(content.number, context_.locale, context_.dates);
    case CellKind::Text:
        return format.formatText(content.text);
    case CellKind::Boolean:
        return content.number != 0.0 ? "TRUE" : "FALSE";
    case CellKind::Error:
        return content.text;
    }
    return {};
}

std::string OoxmlWorksheet::refusal(CellAddress cell, const std::string& reason) const {
    return "Cannot change cell " + formatCellAddress(cell) + " on sheet \"" + name_ + "\" of " +
           platform::utf8(context_.path) + ": " + reason;
}

void OoxmlWorksheet::setValue(CellAddress address, double number) {
    if (!std::isfinite(number))
        throw AutomationError(refusal(address, "the new value is not a finite number"));
    auto& sheet = part();
    if (const auto array = sheet.arrayFormulaAt(address)) {
        throw AutomationError(refusal(address, "the cell is part of the array formula in " +
                                                   formatRange(*array) +
                                                   ", and part of an array cannot be changed"));
    }
    if (const auto table = sheet.dataTableAt(address)) {
        throw AutomationError(refusal(address, "the cell is part of the data table in " +
                                                   formatRange(*table) +
                                                   ", and part of a data table cannot be changed"));
    }
    const auto index = sheet.find(address);
    const std::uint32_t style = index ? sheet.cells()[*index].style : 0;
    if (sheet.isProtected() && context_.styles.style(style).locked) {
        throw AutomationError(refusal(address, "the sheet is protected and the cell is locked"));
    }
    if (!index && !sheet.hasCellTable()) {
        throw AutomationError(refusal(address, "the sheet has no cell table (<sheetData>) that "
                                               "a new cell could be added to"));
    }
    if (sheet.writeNumber(address, number, style)) context_.formulaOverwritten = true;
}

void OoxmlWorksheet::forEachStoredCell(const CellRange& range,
                                       const std::function<void(CellAddress)>& visit) {
    const auto& cells = part().cells();
    std::size_t i = part().lowerBound(range.first);
    while (i < cells.size() && cells[i].row <= range.last.row) {
        const CellRecord& cell = cells[i];
        if (cell.column < range.first.column) {
            // Jump to the range's first column in this row.
            i = std::max(i + 1, part().lowerBound({cell.row, range.first.column}));
            continue;
        }
        if (cell.column > range.last.column) {
            i = part().lowerBound({cell.row + 1, range.first.column});
            continue;
        }
        const CellAddress address = cell.address();
        const std::size_t count = cells.size();
        if (!cell.empty()) visit(address);
        // A visit that stored a new cell shifts the cells after it.
        i = count == cells.size() ? i + 1 : part().lowerBound(address) + 1;
    }
}

bool OoxmlWorksheet::showsDateOrTime(CellAddress address) const {
    const auto& sheet = part();
    const auto index = sheet.find(address);
    if (!index) return false;
    switch (context_.formatOf(sheet.cells()[*index].style).kind()) {
    case numfmt::FormatKind::Date:
    case numfmt::FormatKind::Time:
    case numfmt::FormatKind::DateTime:
        return true;
    default:
        return false;
    }
}

namespace {

// A formula cell saved without a result: no <v>, or an empty one where a number would be
// (openpyxl writes "<v></v>").
bool awaitsResult(const CellRecord& cell) {
    if (!cell.has(CellRecord::HasFormula) || cell.has(CellRecord::Written)) return false;
    return !cell.has(CellRecord::HasValue) ||
           (cell.valueLength == 0 && cell.type == StoredType::Number);
}

bool holdsFormula(const CellRecord& cell) {
    return cell.has(CellRecord::HasFormula) && !cell.has(CellRecord::Written);
}

// Formula results compare equal when a spreadsheet would show the same: two programs may
// sum the same numbers to doubles a few units of the last place apart.
bool sameResult(const CellValue& stored, const CellValue& computed) {
    if (stored.kind != computed.kind) return false;
    if (stored.kind == CellKind::Number || stored.kind == CellKind::Boolean) {
        const double scale = std::max(std::fabs(stored.number), std::fabs(computed.number));
        return std::fabs(stored.number - computed.number) <= scale * 1e-14;
    }
    return stored.text == computed.text;
}

} // namespace

std::string OoxmlWorksheet::unknownTextReason(CellAddress address) const {
    const auto& sheet = part();
    const auto index = sheet.find(address);
    if (!index || !awaitsResult(sheet.cells()[*index])) return {};
    if (computedResults_.count(address)) return {};
    return unknownResultReason_.empty() ? "formula result not stored in the file"
                                        : unknownResultReason_;
}

std::size_t OoxmlWorksheet::formulasWithoutResult() const {
    if (part().formulaCellCount() == 0) return 0;
    const auto& cells = part().cells();
    return static_cast<std::size_t>(std::count_if(cells.begin(), cells.end(), awaitsResult));
}

bool OoxmlWorksheet::needsComputing(const CellRecord& cell) const {
    return awaitsResult(cell) || (context_.storedResultsStale && holdsFormula(cell));
}

std::size_t OoxmlWorksheet::formulasToCompute() const {
    if (part().formulaCellCount() == 0) return 0;
    const auto& cells = part().cells();
    return static_cast<std::size_t>(
        std::count_if(cells.begin(), cells.end(),
                      [this](const CellRecord& cell) { return needsComputing(cell); }));
}

void OoxmlWorksheet::useComputedResults(const std::vector<FormulaResult>& results) {
    const auto& sheet = part();
    for (const FormulaResult& result : results) {
        const auto index = sheet.find(result.cell);
        if (index && needsComputing(sheet.cells()[*index]))
            computedResults_[result.cell] = result.value;
    }
}

std::size_t OoxmlWorksheet::remainingFormulaCount() const {
    if (part().formulaCellCount() == 0) return 0;
    const auto& cells = part().cells();
    return static_cast<std::size_t>(std::count_if(cells.begin(), cells.end(), holdsFormula));
}

std::size_t OoxmlWorksheet::refreshFormulaResults(const std::vector<FormulaResult>& results) {
    auto& sheet = part();
    std::size_t changed = 0;
    for (const FormulaResult& result : results) {
        const auto index = sheet.find(result.cell);
        if (!index) continue;
        const CellRecord& cell = sheet.cells()[*index];
        if (!holdsFormula(cell)) continue;
        CellValue computed = result.value;
        // A spreadsheet without a boolean type hands TRUE back as 1: a cell stored as a
        // boolean stays one.
        if (cell.type == StoredType::Boolean && computed.kind == CellKind::Number &&
            (computed.number == 0.0 || computed.number == 1.0))
            computed.kind = CellKind::Boolean;
        if (cell.has(CellRecord::HasValue) && sameResult(storedValueOf(cell), computed)) continue;
        sheet.setFormulaResult(*index, std::move(computed));
        ++changed;
    }
    return changed;
}

} // namespace brindlemark::spreadsheet::ooxml
