#pragma once
// Relationship parts (_rels/.rels, xl/_rels/workbook.xml.rels): which part a relationship id
// or type points to, with targets resolved to package part names.

#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace brindlemark::spreadsheet::ooxml {

// Relationship types are compared by their last path segment ("worksheet", "styles"),
// so the transitional and the strict namespaces both match.
struct Relationship {
    std::string id;
    std::string type;   // last segment of the type URI
    std::string target; // resolved part name, e.g. "xl/worksheets/sheet1.xml"
    bool external = false;
};

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" (the package) -> "_rels/.rels".
std::string relationshipsPartOf(std::string_view sourcePart);
// Resolves a target ("worksheets/sheet1.xml", "/xl/styles.xml", "../x.xml") against the
// folder of the source part.
std::string resolvePartName(std::string_view sourcePart, std::string_view target);

class Relationships {
  public:
    Relationships(std::string_view bytes, std::string sourcePart, const std::string& partName);

    std::optional<Relationship> byId(std::string_view id) const;
    std::optional<Relationship> firstOfType(std::string_view typeSegment) const;
    // Removes every relationship of the type; true when one was removed.
    bool removeType(std::string_view typeSegment);
    std::string bytes() const;

  private:
    Relationship describe(const pugi::xml_node& node) const;
    std::string sourcePart_;
    pugi::xml_document document_;
};

} // namespace brindlemark::spreadsheet::ooxml
