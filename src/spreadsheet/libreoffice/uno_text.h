#pragma once
// Conversions between the engine's UTF-8 strings and paths and UNO's strings and URLs.

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <filesystem>
#include <rtl/ustring.hxx>
#include <string>
#include <vector>

namespace brindlemark::spreadsheet::libreoffice {

using ::rtl::OString;
using ::rtl::OUString;

OUString toUno(const std::string& text);
std::string fromUno(const OUString& text);
OUString fileUrl(const std::filesystem::path& path);
// The message of a UNO exception, or its type name when it carries none.
std::string describe(const css::uno::Exception& error);

// A property for a media descriptor ("FilterName", "Hidden", ...).
css::beans::PropertyValue property(const char* name, css::uno::Any value);
css::uno::Sequence<css::beans::PropertyValue>
properties(const std::vector<css::beans::PropertyValue>& values);

} // namespace brindlemark::spreadsheet::libreoffice
