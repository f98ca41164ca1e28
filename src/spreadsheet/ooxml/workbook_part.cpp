#include "workbook_part.h"

#include "part_error.h"
#include "xml_part.h"

#include <algorithm>
#include <set>

namespace brindlemark::spreadsheet::ooxml {
namespace {

std::vector<SheetEntry> readSheets(const pugi::xml_node& workbook) {
    std::vector<SheetEntry> sheets;
    for (pugi::xml_node sheet : firstChild(workbook, "sheets").children()) {
        if (!hasLocalName(sheet, "sheet")) continue;
        const std::string_view state = sheet.attribute("state").value();
        sheets.push_back({sheet.attribute("name").value(), findAttribute(sheet, "id").value(),
                          state == "hidden" || state == "veryHidden"});
    }
    return sheets;
}

// Spreadsheet programs tell sheets apart by name without regard to case; two sheets of
// one name leave it open which one a reference means.
void checkSheetNamesUnique(const std::vector<SheetEntry>& sheets, const std::string& partName) {
    std::set<std::string> seen;
    for (const SheetEntry& sheet : sheets) {
        std::string folded = sheet.name;
        std::transform(folded.begin(), folded.end(), folded.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        if (!seen.insert(folded).second)
            throw PartError("the part " + partName + " names two sheets \"" + sheet.name + "\"");
    }
}

std::size_t readActiveTab(const pugi::xml_node& workbook) {
    const auto view = firstChild(firstChild(workbook, "bookViews"), "workbookView");
    return view.attribute("activeTab").as_uint(0);
}

bool readDate1904(const pugi::xml_node& workbook) {
    return isTrue(firstChild(workbook, "workbookPr").attribute("date1904").value());
}

} // namespace

WorkbookPart readWorkbookPart(std::string_view bytes, const std::string& partName) {
    pugi::xml_document document;
    loadPart(document, bytes, partName);
    const auto workbook = firstChild(document, "workbook");
    WorkbookPart part;
    part.sheets = readSheets(workbook);
    checkSheetNamesUnique(part.sheets, partName);
    part.activeTab = readActiveTab(workbook);
    if (part.activeTab >= part.sheets.size()) part.activeTab = 0;
    part.date1904 = readDate1904(workbook);
    return part;
}

} // namespace brindlemark::spreadsheet::ooxml
