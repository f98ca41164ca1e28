#pragma once
// [Content_Types].xml: the content type of each part, by Override or by extension Default.

#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace brindlemark::spreadsheet::ooxml {

inline constexpr const char* kContentTypesPart = "[Content_Types].xml";

class ContentTypes {
  public:
    ContentTypes(std::string_view bytes);

    // The content type of a part ("xl/workbook.xml"); empty when none is declared.
    std::string contentTypeOf(std::string_view partName) const;
    // Removes the Override of the part; true when there was one.
    bool removeOverride(std::string_view partName);
    std::string bytes() const;

  private:
    pugi::xml_document document_;
};

} // namespace brindlemark::spreadsheet::ooxml
