#include "xml_part.h"

#include "part_error.h"
#include "xml_stream.h"

#include <sstream>

namespace brindlemark::spreadsheet::ooxml {

void loadPart(pugi::xml_document& document, std::string_view bytes, const std::string& partName) {
    const auto result =
        document.load_buffer(bytes.data(), bytes.size(),
                             pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype |
                                 pugi::parse_ws_pcdata_single);
    if (!result) {
        throw PartError("the part " + partName + " is not well-formed XML (" +
                        result.description() + " at byte " + std::to_string(result.offset) + ")");
    }
    // pugixml expands no entities of its own, but a declaration still marks a part that
    // no spreadsheet program wrote; both readers refuse it alike.
    for (pugi::xml_node node : document.children())
        if (node.type() == pugi::node_doctype)
            throw PartError("the part " + partName + " " + kDoctypeRefusal);
}

std::string savePart(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

bool hasLocalName(const pugi::xml_node& node, std::string_view name) {
    return localName(node.name()) == name;
}

pugi::xml_node firstChild(const pugi::xml_node& parent, std::string_view name) {
    for (pugi::xml_node child : parent.children()) {
        if (hasLocalName(child, name)) return child;
    }
    return {};
}

pugi::xml_attribute findAttribute(const pugi::xml_node& node, std::string_view name) {
    for (pugi::xml_attribute attribute : node.attributes()) {
        if (localName(attribute.name()) == name) return attribute;
    }
    return {};
}

bool isTrue(std::string_view value) {
    return value == "1" || value == "true";
}

} // namespace brindlemark::spreadsheet::ooxml
