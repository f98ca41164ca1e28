#include "workbook_part.h"

#include "xml_part.h"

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
    part.activeTab = readActiveTab(workbook);
    if (part.activeTab >= part.sheets.size()) part.activeTab = 0;
    part.date1904 = readDate1904(workbook);
    return part;
}

} // namespace brindlemark::spreadsheet::ooxml
