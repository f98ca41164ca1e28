/*
 * Converts between A1-style text and the 1-based CellAddress and CellRange values. Columns are
 * counted in base 26 with no zero digit (A=1, Z=26, AA=27). Parsing accepts optional '$' markers
 * and lowercase letters, and rejects anything outside kMaxRows by kMaxColumns. The range and
 * sheet-reference parsers are built on parseCellAddress, and the formatters go the other way
 * without writing a sheet name.
 */
#include "cell_reference.h"

#include <algorithm>
#include <charconv>

namespace brindlemark::spreadsheet {
namespace {

bool isUpperLetter(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLowerLetter(char c) {
    return c >= 'a' && c <= 'z';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<std::int32_t> columnNumber(std::string_view letters) {
    // Three letters reach at most ZZZ = 18278, so the sum cannot overflow; the kMaxColumns check
    // below then caps it at XFD.
    if (letters.empty() || letters.size() > 3) return std::nullopt;
    std::int32_t number = 0;
    for (char c : letters) {
        if (isLowerLetter(c)) c = static_cast<char>(c - 'a' + 'A');
        if (!isUpperLetter(c)) return std::nullopt;
        // Each letter is a digit from 1 to 26: "XFD" gives 24, then 24*26+6 = 630, then 630*26+4 =
        // 16384.
        number = number * 26 + (c - 'A' + 1);
    }
    if (number > kMaxColumns) return std::nullopt;
    return number;
}

std::string columnLetters(std::int32_t column) {
    std::string letters;
    // Zero or a negative column yields an empty string. Subtracting 1 before each step lets Z (26)
    // stay one letter: 28 gives remainder 1 ('B'), then column 1 gives 'A', so "AB".
    while (column > 0) {
        const int remainder = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + remainder));
        column = (column - 1) / 26;
    }
    return letters;
}

std::optional<CellAddress> parseCellAddress(std::string_view text) {
    std::size_t pos = 0;
    // The '$' before the letters and the one before the digits are each optional, so "B$2" and
    // "$B2" also parse.
    if (pos < text.size() && text[pos] == '$') ++pos;
    const std::size_t lettersStart = pos;
    while (pos < text.size() && (isUpperLetter(text[pos]) || isLowerLetter(text[pos])))
        ++pos;
    const auto column = columnNumber(text.substr(lettersStart, pos - lettersStart));
    if (!column) return std::nullopt;
    if (pos < text.size() && text[pos] == '$') ++pos;
    const std::string_view digits = text.substr(pos);
    // At most seven digits keeps the value within int32 for from_chars; the kMaxRows check then
    // rejects rows past the last one, and a sign or a space fails the all-digits test.
    if (digits.empty() || digits.size() > 7 || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    std::int32_t row = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), row);
    if (row < 1 || row > kMaxRows) return std::nullopt;
    return CellAddress{row, *column};
}

std::optional<CellRange> parseCellRange(std::string_view text) {
    // Without a colon, find returns npos and substr takes the whole text, so a single cell becomes
    // a one-cell range.
    const auto colon = text.find(':');
    const auto first = parseCellAddress(text.substr(0, colon));
    if (!first) return std::nullopt;
    auto last = first;
    if (colon != std::string_view::npos) {
        last = parseCellAddress(text.substr(colon + 1));
        if (!last) return std::nullopt;
    }
    // Corners are put in order per axis: "D2:B9" gives first {2,2} and last {9,4}.
    return CellRange{{std::min(first->row, last->row), std::min(first->column, last->column)},
                     {std::max(first->row, last->row), std::max(first->column, last->column)}};
}

std::optional<SheetRangeReference> parseSheetRangeReference(std::string_view text) {
    SheetRangeReference reference;
    std::string_view rangeText = text;
    if (!text.empty() && text.front() == '\'') {
        std::string name;
        std::size_t pos = 1;
        for (;; ++pos) {
            if (pos >= text.size()) return std::nullopt;
            if (text[pos] == '\'') {
                // Inside quotes a doubled quote is one literal quote: "'It''s'!A1" names the sheet
                // It's.
                if (pos + 1 < text.size() && text[pos + 1] == '\'') {
                    name += '\'';
                    ++pos;
                    continue;
                }
                break;
            }
            name += text[pos];
        }
        if (pos + 1 >= text.size() || text[pos + 1] != '!') return std::nullopt;
        reference.sheetName = std::move(name);
        rangeText = text.substr(pos + 2);
    } else if (const auto bang = text.rfind('!'); bang != std::string_view::npos) {
        reference.sheetName = std::string(text.substr(0, bang));
        rangeText = text.substr(bang + 1);
    }
    // Rejects "!A1" and "''!A1": a sheet prefix must name something.
    if (reference.sheetName && reference.sheetName->empty()) return std::nullopt;
    const auto range = parseCellRange(rangeText);
    if (!range) return std::nullopt;
    reference.range = *range;
    return reference;
}

std::string formatCellAddress(CellAddress cell) {
    return columnLetters(cell.column) + std::to_string(cell.row);
}

std::string formatAbsoluteRange(const CellRange& range) {
    const auto absolute = [](CellAddress cell) {
        return "$" + columnLetters(cell.column) + "$" + std::to_string(cell.row);
    };
    if (range.first == range.last) return absolute(range.first);
    return absolute(range.first) + ":" + absolute(range.last);
}

std::string formatRange(const CellRange& range) {
    if (range.first == range.last) return formatCellAddress(range.first);
    return formatCellAddress(range.first) + ":" + formatCellAddress(range.last);
}

} // namespace brindlemark::spreadsheet
