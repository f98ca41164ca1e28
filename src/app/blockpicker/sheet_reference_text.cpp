/*
 * Builds the text of the reference field: the absolute cell range, preceded by the sheet name,
 * quoted where needed, and "!" when a sheet name is given.
 */
#include "app/blockpicker/sheet_reference_text.h"

#include <algorithm>

namespace brindlemark::app {

namespace {

// Bytes 0x80 and above count as plain, so names holding non-ASCII UTF-8 letters stay unquoted.
bool isPlainNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

std::string quotedSheetName(std::string_view name) {
    // Examples: "Q3 totals" has a space and becomes "'Q3 totals'"; "2nd" starts with a digit and
    // is quoted; an empty name becomes "''".
    const bool plain = !name.empty() && !(name.front() >= '0' && name.front() <= '9') &&
                       std::all_of(name.begin(), name.end(), isPlainNameCharacter);
    if (plain) return std::string(name);
    std::string quoted = "'";
    for (char c : name) {
        // An apostrophe inside the name is written twice.
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

std::string formatBlockReference(const spreadsheet::CellRange& range, std::string_view sheetName) {
    const std::string cells = spreadsheet::formatAbsoluteRange(range);
    if (sheetName.empty()) return cells;
    return quotedSheetName(sheetName) + "!" + cells;
}

} // namespace brindlemark::app
