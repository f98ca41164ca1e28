#include "styles_part.h"

#include "spreadsheet/numfmt/number_format.h"
#include "xml_part.h"

#include <map>

namespace brindlemark::spreadsheet::ooxml {
namespace {

std::map<int, std::string> readCustomFormats(const pugi::xml_node& styleSheet) {
    std::map<int, std::string> formats;
    for (pugi::xml_node format : firstChild(styleSheet, "numFmts").children()) {
        if (hasLocalName(format, "numFmt"))
            formats[format.attribute("numFmtId").as_int(-1)] =
                format.attribute("formatCode").value();
    }
    return formats;
}

std::string formatCodeOf(int id, const std::map<int, std::string>& customFormats) {
    if (const auto custom = customFormats.find(id); custom != customFormats.end())
        return custom->second;
    return numfmt::builtinFormatCode(id);
}

bool readLocked(const pugi::xml_node& xf) {
    const auto protection = firstChild(xf, "protection");
    const auto locked = protection.attribute("locked");
    return !locked || isTrue(locked.value());
}

} // namespace

StylesPart::StylesPart(std::string_view bytes, const std::string& partName) {
    pugi::xml_document document;
    loadPart(document, bytes, partName);
    const auto styleSheet = firstChild(document, "styleSheet");
    const auto customFormats = readCustomFormats(styleSheet);
    for (pugi::xml_node xf : firstChild(styleSheet, "cellXfs").children()) {
        if (!hasLocalName(xf, "xf")) continue;
        styles_.push_back(
            {formatCodeOf(xf.attribute("numFmtId").as_int(0), customFormats), readLocked(xf)});
    }
}

const CellStyle& StylesPart::style(std::uint32_t index) const {
    static const CellStyle kDefault{};
    if (index < styles_.size()) return styles_[index];
    return styles_.empty() ? kDefault : styles_.front();
}

} // namespace brindlemark::spreadsheet::ooxml
