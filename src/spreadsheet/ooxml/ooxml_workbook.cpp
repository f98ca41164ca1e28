#include "ooxml_workbook.h"

#include "calc_chain.h"
#include "content_types.h"
#include "file_checks.h"
#include "part_error.h"
#include "relationships.h"
#include "shared_strings_part.h"
#include "spreadsheet/workbook_file.h"
#include "workbook_part.h"

#include <map>

namespace brindlemark::spreadsheet::ooxml {
namespace {

// The main part of a spreadsheet package, by content type. Binary workbooks (.xlsb) are
// spreadsheets too, but their parts are not XML.
void checkWorkbookContentType(const std::string& contentType) {
    const bool spreadsheet = contentType.find("spreadsheetml") != std::string::npos ||
                             contentType.rfind("application/vnd.ms-excel.", 0) == 0;
    if (contentType.find("binary") != std::string::npos)
        throw PartError("it is a binary workbook (.xlsb), which the built-in engine cannot write");
    if (!spreadsheet)
        throw PartError("it is not a workbook (the package holds a " +
                        (contentType.empty() ? std::string("document of unknown type")
                                             : "document of type " + contentType) +
                        ")");
}

} // namespace

OoxmlWorkbook::OoxmlWorkbook(const std::filesystem::path& path, const numfmt::NumberLocale& locale)
    : context_(std::make_unique<WorkbookContext>()) {
    context_->path = path;
    context_->locale = locale;
    checkWorkbookFile(path);
    try {
        load();
    } catch (const PartError& error) {
        throw AutomationError("Cannot open " + path.string() + ": " + error.what());
    }
}

void OoxmlWorkbook::load() {
    package_ = std::make_unique<ZipPackage>(context_->path);
    const auto& package = *package_;
    if (!package.contains("_rels/.rels") || !package.contains(kContentTypesPart))
        throw PartError("it is not a workbook (a zip file without a workbook part)");
    const Relationships packageRelationships(package.read("_rels/.rels"), "", "_rels/.rels");
    const auto document = packageRelationships.firstOfType("officeDocument");
    if (!document || !package.contains(document->target))
        throw PartError("it is not a workbook (a zip file without a workbook part)");
    workbookPart_ = document->target;
    const ContentTypes types(package.read(kContentTypesPart));
    checkWorkbookContentType(types.contentTypeOf(workbookPart_));
    loadSheets(workbookPart_, package.read(workbookPart_));
}

void OoxmlWorkbook::loadSheets(const std::string& workbookPart, const std::string& workbookBytes) {
    const auto& package = *package_;
    const WorkbookPart workbook = readWorkbookPart(workbookBytes, workbookPart);
    context_->dates =
        workbook.date1904 ? numfmt::DateSystem::Date1904 : numfmt::DateSystem::Date1900;

    const std::string relationshipsPart = relationshipsPartOf(workbookPart);
    if (!package.contains(relationshipsPart))
        throw PartError("the part " + relationshipsPart + " is missing");
    const Relationships relationships(package.read(relationshipsPart), workbookPart,
                                      relationshipsPart);
    if (const auto styles = relationships.firstOfType("styles");
        styles && package.contains(styles->target))
        context_->styles = StylesPart(package.read(styles->target), styles->target);
    if (const auto strings = relationships.firstOfType("sharedStrings");
        strings && package.contains(strings->target))
        context_->sharedStrings = readSharedStrings(package.read(strings->target), strings->target);

    // Only worksheets become Worksheets; chart, dialog and macro sheets are left out.
    std::map<std::string, std::string> sheetOfPart;
    for (std::size_t tab = 0; tab < workbook.sheets.size(); ++tab) {
        const SheetEntry& entry = workbook.sheets[tab];
        const auto relationship = relationships.byId(entry.relationshipId);
        if (tab == workbook.activeTab) activeTabName_ = entry.name;
        if (!relationship || relationship->type != "worksheet") continue;
        if (!package.contains(relationship->target))
            throw PartError("the sheet \"" + entry.name + "\" is missing (part " +
                            relationship->target + ")");
        // Each sheet keeps its own copy of its part: two sheets on one part would save
        // over each other's cells.
        if (const auto [other, added] = sheetOfPart.emplace(relationship->target, entry.name);
            !added)
            throw PartError("the sheets \"" + other->second + "\" and \"" + entry.name +
                            "\" are the same part " + relationship->target);
        if (tab == workbook.activeTab) activeWorksheet_ = worksheets_.size();
        worksheets_.push_back(std::make_unique<OoxmlWorksheet>(
            *context_, entry.name, entry.hidden, relationship->target,
            WorksheetPart(package.read(relationship->target), relationship->target)));
    }
}

Worksheet& OoxmlWorkbook::worksheet(std::size_t index) {
    if (index >= worksheets_.size()) {
        throw AutomationError(context_->path.string() + " has no worksheet number " +
                              std::to_string(index + 1));
    }
    return *worksheets_[index];
}

std::size_t OoxmlWorkbook::activeSheetIndex() const {
    if (!activeWorksheet_) {
        throw AutomationError("The active sheet \"" + activeTabName_ + "\" of " +
                              context_->path.string() +
                              " is not a worksheet (a chart or other sheet without cells)");
    }
    return *activeWorksheet_;
}

Worksheet& OoxmlWorkbook::activeSheet() {
    return *worksheets_[activeSheetIndex()];
}

bool OoxmlWorkbook::modified() const {
    for (const auto& sheet : worksheets_)
        if (sheet->modified()) return true;
    return false;
}

PackageChanges OoxmlWorkbook::collectChanges() const {
    PackageChanges changes;
    for (const auto& sheet : worksheets_)
        if (sheet->modified()) changes.replacedParts[sheet->partName()] = sheet->savedBytes();
    if (context_->formulaOverwritten) dropCalcChain(*package_, workbookPart_, changes);
    // Whatever else a damaged package says, a sheet's part is never dropped.
    for (const auto& sheet : worksheets_)
        changes.removedParts.erase(sheet->partName());
    return changes;
}

void OoxmlWorkbook::save() {
    if (!modified()) return;
    ensureNotLocked(context_->path);
    PackageChanges changes;
    try {
        changes = collectChanges();
    } catch (const PartError& error) {
        throw AutomationError("Cannot save " + context_->path.string() + ": " + error.what() +
                              "; the file on disk is unchanged");
    }
    replaceFileAtomically(context_->path, [&](const std::filesystem::path& temporary) {
        package_->writeTo(temporary, changes);
    });
    // The saved file is the package from now on; written sheets are indexed anew.
    try {
        package_ = std::make_unique<ZipPackage>(context_->path);
    } catch (const PartError& error) {
        throw AutomationError("Cannot read back " + context_->path.string() +
                              " after saving: " + error.what());
    }
    for (auto& sheet : worksheets_) {
        auto saved = changes.replacedParts.find(sheet->partName());
        if (saved != changes.replacedParts.end()) sheet->replaceBytes(std::move(saved->second));
    }
    context_->formulaOverwritten = false;
}

} // namespace brindlemark::spreadsheet::ooxml
