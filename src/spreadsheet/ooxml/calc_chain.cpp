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
    if (package.contains(chain->target)) changes.removedParts.insert(chain->target);

    ContentTypes types(package.read(kContentTypesPart));
    if (types.removeOverride(chain->target))
        changes.replacedParts[kContentTypesPart] = types.bytes();
}

} // namespace brindlemark::spreadsheet::ooxml
