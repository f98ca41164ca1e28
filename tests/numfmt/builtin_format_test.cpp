// The built-in format ids as a US English spreadsheet shows them.

#include "format_case.h"

#include <string>

namespace brindlemark::numfmt::testing {
namespace {

struct BuiltinCase {
    int id;
    double value;
    std::string_view expected;
};

TEST(BuiltinFormats, EachIdShowsAValueAsTheSpreadsheetDoes) {
    for (const BuiltinCase& row : std::initializer_list<BuiltinCase>{
             {0, 1234.5, "1234.5"},
             {1, 1234.5, "1235"},
             {2, 1234.5, "1234.50"},
             {3, 1234.5, "1,235"},
             {4, 1234.5, "1,234.50"},
             {5, 1234.5, "$1,235 "},
             {5, -1234.5, "($1,235)"},
             {6, -1234.5, "($1,235)"},
             {7, 1234.5, "$1,234.50 "},
             {8, -1234.5, "($1,234.50)"},
             {9, 0.125, "13%"},
             {10, 0.125, "12.50%"},
             {11, 1234.5, "1.23E+03"},
             {12, 1.25, "1 1/4"},
             {13, 1.25, "1  1/4 "},
             {14, 45000, "3/15/2023"},
             {15, 45000, "15-Mar-23"},
             {16, 45000, "15-Mar"},
             {17, 45000, "Mar-23"},
             {18, 45000.75, "6:00 PM"},
             {19, 45000.75, "6:00:00 PM"},
             {20, 45000.75, "18:00"},
             {21, 45000.75, "18:00:00"},
             {22, 45000.75, "3/15/2023 18:00"},
             {27, 45000, "3/15/2023"},
             {30, 45000.75, "3/15/2023"},
             {32, 45000.75, "18:00"},
             {33, 45000.75, "18:00:00"},
             {34, 45000.75, "6:00 PM"},
             {35, 45000.75, "6:00:00 PM"},
             {37, 1234, "1,234 "},
             {37, -1234, "(1,234)"},
             {38, 1234, "1,234 "},
             {39, 1234.5, "1,234.50 "},
             {39, -1234.5, "(1,234.50)"},
             {40, -1234.5, "(1,234.50)"},
             {41, 1234, " 1,234 "},
             {41, -1234, " (1,234)"},
             {41, 0, " - "},
             {42, -1234, " $(1,234)"},
             {43, 1234.5, " 1,234.50 "},
             {44, 1234.5, " $1,234.50 "},
             {44, -1234.5, " $(1,234.50)"},
             {44, 0, " $-   "},
             {45, 90.0 / 86400, "01:30"},
             {46, 1.5, "36:00:00"},
             {47, 90.26 / 86400, "01:30.3"},
             {48, 12345, "12.3E+3"},
             {49, 1.5, "1.5"},
             {50, 45000, "3/15/2023"},
             {55, 45000.75, "3/15/2023"},
             {59, 1234.5, "1235"},
             {62, 1234.5, "1,234.50"},
             {63, -1234.5, "($1,235)"},
             {66, 1234.5, "$1,234.50 "},
             {67, 0.125, "13%"},
             {69, 1.25, "1 1/4"},
             {72, 45000, "3/15/2023"},
             {73, 45000, "15-Mar-23"},
             {75, 45000, "Mar-23"},
             {76, 45000.75, "18:00"},
             {78, 45000.75, "3/15/2023 18:00"},
             {79, 90.0 / 86400, "01:30"},
             {81, 90.26 / 86400, "01:30.3"},
         }) {
        std::string code = builtinFormatCode(row.id);
        ASSERT_FALSE(code.empty()) << row.id;
        EXPECT_EQ(NumberFormat::compile(code).format(row.value, NumberLocale::usEnglish()),
                  row.expected)
            << "id " << row.id << " [" << code << "]";
    }
}

TEST(BuiltinFormats, LocaleDependentDateIdsUseUsEnglishOrder) {
    EXPECT_EQ(builtinFormatCode(14), "m/d/yyyy");
    EXPECT_EQ(builtinFormatCode(22), "m/d/yyyy h:mm");
    EXPECT_EQ(NumberFormat::compile(builtinFormatCode(14)).kind(), FormatKind::Date);
    EXPECT_EQ(NumberFormat::compile(builtinFormatCode(22)).kind(), FormatKind::DateTime);
    EXPECT_EQ(NumberFormat::compile(builtinFormatCode(49)).kind(), FormatKind::Text);
}

// The conversion refuses every date and time, so no East Asian date or time id may
// compile to a number format.
TEST(BuiltinFormats, EastAsianIdsKeepTheirKind) {
    struct KindRow {
        FormatKind kind;
        std::initializer_list<int> ids;
    };
    for (const KindRow& row : std::initializer_list<KindRow>{
             {FormatKind::Date, {27, 28, 29, 30, 31, 36, 50, 51, 52, 53, 54, 55, 56, 57, 58}},
             {FormatKind::Date, {71, 72, 73, 74, 75}},
             {FormatKind::Time, {32, 33, 34, 35, 76, 77, 79, 80, 81}},
             {FormatKind::DateTime, {78}},
             {FormatKind::Number, {59, 60, 61, 62, 63, 64, 65, 66}},
             {FormatKind::Percent, {67, 68}},
             {FormatKind::Fraction, {69, 70}},
         }) {
        for (int id : row.ids)
            EXPECT_EQ(NumberFormat::compile(builtinFormatCode(id)).kind(), row.kind) << "id " << id;
    }
}

TEST(BuiltinFormats, IdsWithoutABuiltinCodeAreEmpty) {
    for (int id : {-1, 23, 26, 82, 163, 164, 1000})
        EXPECT_EQ(builtinFormatCode(id), "") << id;
    for (int id : {0, 1, 13, 22, 27, 36, 37, 49, 50, 81})
        EXPECT_NE(builtinFormatCode(id), "") << id;
}

} // namespace
} // namespace brindlemark::numfmt::testing
