#pragma once
// A1-style cell addresses and ranges: "B2", "$B$2:$D$5", "'My Sheet'!B2:D9".

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlemark::spreadsheet {

inline constexpr std::int32_t kMaxRows = 1048576;
inline constexpr std::int32_t kMaxColumns = 16384;

// 1-based row and column.
struct CellAddress {
    std::int32_t row = 1;
    std::int32_t column = 1;
    friend auto operator<=>(const CellAddress&, const CellAddress&) = default;
};

// Inclusive rectangle; first is the top-left, last the bottom-right corner.
struct CellRange {
    CellAddress first;
    CellAddress last;
    friend bool operator==(const CellRange&, const CellRange&) = default;

    bool contains(CellAddress cell) const {
        return cell.row >= first.row && cell.row <= last.row && cell.column >= first.column &&
               cell.column <= last.column;
    }
    std::int64_t rowCount() const { return std::int64_t{last.row} - first.row + 1; }
    std::int64_t columnCount() const { return std::int64_t{last.column} - first.column + 1; }
};

// A range with the sheet it names, if any ("'My Sheet'!B2:D9").
struct SheetRangeReference {
    std::optional<std::string> sheetName;
    CellRange range;
};

// "A" -> 1, "XFD" -> 16384; nullopt for anything else.
std::optional<std::int32_t> columnNumber(std::string_view letters);
// 1 -> "A", 16384 -> "XFD".
std::string columnLetters(std::int32_t column);

// "B2" or "$B$2" -> {2, 2}; nullopt when malformed or out of the sheet.
std::optional<CellAddress> parseCellAddress(std::string_view text);
// "B2:D9", "$B$2:$D$5" or a single cell "B2"; corners are put in order.
std::optional<CellRange> parseCellRange(std::string_view text);
// Optionally prefixed by a sheet name, quoted with ' when needed ('' inside quotes).
std::optional<SheetRangeReference> parseSheetRangeReference(std::string_view text);

std::string formatCellAddress(CellAddress cell);         // "B2"
std::string formatAbsoluteRange(const CellRange& range); // "$B$2:$D$5", "$B$2" for one cell
std::string formatRange(const CellRange& range);         // "B2:D5", "B2" for one cell

} // namespace brindlemark::spreadsheet
