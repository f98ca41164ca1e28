#pragma once
// Renders one compiled section. The caller chose the section and settled the sign:
// these receive a magnitude (never negative) and append the text for it.

#include "format_code.h"

#include <string>

namespace brindlemark::numfmt::detail {

// Number, Scientific, Fraction, General and Literal sections.
void appendNumberSection(std::string& out, const Section& section, double magnitude,
                         const NumberLocale& locale);
// False when the value is no date the spreadsheet can show (before its first day or
// after 9999-12-31), under time and elapsed-time codes as well; nothing is appended then.
bool appendDateTimeSection(std::string& out, const Section& section, double serial,
                           const NumberLocale& locale, DateSystem dates);
void appendTextSection(std::string& out, const Section& section, std::string_view text);

} // namespace brindlemark::numfmt::detail
