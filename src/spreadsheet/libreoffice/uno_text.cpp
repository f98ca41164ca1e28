#include "spreadsheet/libreoffice/uno_text.h"

#include <osl/file.hxx>

namespace brindlemark::spreadsheet::libreoffice {

OUString toUno(const std::string& text) {
    return OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

std::string fromUno(const OUString& text) {
    const OString utf8 = OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    return std::string(utf8.getStr(), static_cast<std::size_t>(utf8.getLength()));
}

OUString fileUrl(const std::filesystem::path& path) {
    OUString url;
    osl::FileBase::getFileURLFromSystemPath(toUno(std::filesystem::absolute(path).string()), url);
    return url;
}

std::string describe(const css::uno::Exception& error) {
    if (!error.Message.isEmpty()) return fromUno(error.Message);
    return "the office reported an error without a description";
}

css::beans::PropertyValue property(const char* name, css::uno::Any value) {
    return css::beans::PropertyValue(OUString::createFromAscii(name), 0, std::move(value),
                                     css::beans::PropertyState_DIRECT_VALUE);
}

css::uno::Sequence<css::beans::PropertyValue>
properties(const std::vector<css::beans::PropertyValue>& values) {
    return css::uno::Sequence<css::beans::PropertyValue>(values.data(),
                                                         static_cast<sal_Int32>(values.size()));
}

} // namespace brindlemark::spreadsheet::libreoffice
