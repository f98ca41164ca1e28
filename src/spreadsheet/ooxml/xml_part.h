#pragma once
// Small package parts ([Content_Types].xml, relationships, workbook, styles) are read as
// pugixml documents. Elements are matched by local name so prefixed packages work too.

#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace brindlemark::spreadsheet::ooxml {

// Throws PartError naming the part when it is not well-formed.
void loadPart(pugi::xml_document& document, std::string_view bytes, const std::string& partName);
// The part's bytes as saved: original declaration kept, nothing reformatted.
std::string savePart(const pugi::xml_document& document);

bool hasLocalName(const pugi::xml_node& node, std::string_view name);
pugi::xml_node firstChild(const pugi::xml_node& parent, std::string_view localName);
// The attribute with this local name ("id" finds "r:id").
pugi::xml_attribute findAttribute(const pugi::xml_node& node, std::string_view localName);
// "1" and "true" are true, as XML Schema booleans are written.
bool isTrue(std::string_view value);

} // namespace brindlemark::spreadsheet::ooxml
