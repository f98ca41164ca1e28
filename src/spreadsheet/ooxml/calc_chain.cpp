#include "calc_chain.h"

#include "content_types.h"
#include "relationships.h"

namespace brindlemark::spreadsheet::ooxml {

void dropCalcChain(const ZipPackage& package, const std::string& workbookPart,
                   PackageChanges& changes) {
    const std::string relationshipsPart = relationshipsPartOf(workbookPart);
    if (!package.contains(relationshipsPart)) return;
    Relationships relationships(package.read(relationshipsPart), workbookPart, relationshipsPart);
    const auto chain = relationships.firstOfType("calcChain");
    if (!chain) return;
    relationships.removeType("calcChain");
    changes.replacedParts[relationshipsPart] = relationships.bytes();

    // The part goes only when it is a calculation chain: in a damaged file the relationship
    // may point at a sheet, which must keep its part and its content type.
    ContentTypes types(package.read(kContentTypesPart));
    if (types.contentTypeOf(chain->target).find("calcChain") == std::string::npos) return;
    if (const auto stored = package.entryNameOf(chain->target))
        changes.removedParts.insert(*stored);
    if (types.removeOverride(chain->target))
        changes.replacedParts[kContentTypesPart] = types.bytes();
}

} // namespace brindlemark::spreadsheet::ooxml
