#pragma once
// One row of a formatting table: a format code, a cell value and the text it must show.

#include "spreadsheet/numfmt/number_format.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string_view>

namespace brindlemark::numfmt::testing {

struct FormatCase {
    std::string_view code;
    double value;
    std::string_view expected;
};

inline std::ostream& operator<<(std::ostream& out, const FormatCase& row) {
    return out << '[' << row.code << "] " << row.value << " -> \"" << row.expected << '"';
}

// Checks every row of a table under one locale and date system, naming the failing rows.
inline void expectFormats(std::initializer_list<FormatCase> rows,
                          const NumberLocale& locale = NumberLocale::usEnglish(),
                          DateSystem dates = DateSystem::Date1900) {
    for (const FormatCase& row : rows) {
        NumberFormat format = NumberFormat::compile(row.code);
        EXPECT_EQ(format.format(row.value, locale, dates), row.expected) << row;
    }
}

inline NumberLocale decimalCommaLocale() {
    NumberLocale locale;
    locale.decimalSeparator = ",";
    locale.groupSeparator = ".";
    locale.currencySymbol = "\xE2\x82\xAC";
    return locale;
}

} // namespace brindlemark::numfmt::testing
