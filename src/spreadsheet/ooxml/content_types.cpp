#include "content_types.h"

#include "xml_part.h"
#include "spreadsheet/name_text.h"

#include <algorithm>
#include <cctype>

namespace brindlemark::spreadsheet::ooxml {
namespace {

// Part names in [Content_Types].xml start with '/' and compare case-insensitively.
bool samePartName(std::string_view declared, std::string_view partName) {
    if (!declared.empty() && declared.front() == '/') declared.remove_prefix(1);
    return equalsIgnoringAsciiCase(declared, partName);
}

} // namespace

ContentTypes::ContentTypes(std::string_view bytes) {
    loadPart(document_, bytes, kContentTypesPart);
}

std::string ContentTypes::contentTypeOf(std::string_view partName) const {
    const auto types = firstChild(document_, "Types");
    for (pugi::xml_node node : types.children()) {
        if (hasLocalName(node, "Override") &&
            samePartName(node.attribute("PartName").value(), partName)) {
            return node.attribute("ContentType").value();
        }
    }
    const auto dot = partName.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : partName.substr(dot + 1);
    for (pugi::xml_node node : types.children()) {
        if (hasLocalName(node, "Default") &&
            samePartName(node.attribute("Extension").value(), extension)) {
            return node.attribute("ContentType").value();
        }
    }
    return {};
}

bool ContentTypes::removeOverride(std::string_view partName) {
    auto types = firstChild(document_, "Types");
    for (pugi::xml_node node : types.children()) {
        if (hasLocalName(node, "Override") &&
            samePartName(node.attribute("PartName").value(), partName)) {
            types.remove_child(node);
            return true;
        }
    }
    return false;
}

std::string ContentTypes::bytes() const {
    return savePart(document_);
}

} // namespace brindlemark::spreadsheet::ooxml
