#include "number_format.h"

#include <array>
#include <string_view>

namespace brindlemark::numfmt {

namespace {

// The built-in codes as a US English spreadsheet shows them; ids 23 to 36 are reserved
// for other locales and take their code from kEastAsianFallbacks where they have one.
constexpr std::array<std::string_view, 50> kBuiltinCodes = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "$#,##0_);($#,##0)",
    "$#,##0_);[Red]($#,##0)",
    "$#,##0.00_);($#,##0.00)",
    "$#,##0.00_);[Red]($#,##0.00)",
    "0%",
    "0.00%",
    "0.00E+00",
    "# ?/?",
    R"(# ??/??)",
    "m/d/yyyy",
    "d-mmm-yy",
    "d-mmm",
    "mmm-yy",
    "h:mm AM/PM",
    "h:mm:ss AM/PM",
    "h:mm",
    "h:mm:ss",
    "m/d/yyyy h:mm",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "#,##0_);(#,##0)",
    "#,##0_);[Red](#,##0)",
    "#,##0.00_);(#,##0.00)",
    "#,##0.00_);[Red](#,##0.00)",
    R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))",
    R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))",
    R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))",
    R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))",
    "mm:ss",
    "[h]:mm:ss",
    "mm:ss.0",
    "##0.0E+0",
    "@",
};

struct Fallback {
    int id;
    int usId;
};

// The Chinese, Japanese, Korean and Thai built-ins (27-36, 50-81) show in a US English
// application as the US id of the same kind: dates as m/d/yyyy, 32-35 (hours and minutes,
// with seconds, with a morning/afternoon marker) as the matching time, the Thai numbers
// as their US twins. 71-81 follow the application, which maps them one place off the
// Thai meaning from 72 on (Thai h:mm, id 75, shows as mmm-yy).
constexpr std::array<Fallback, 42> kEastAsianFallbacks = {{
    {27, 14}, {28, 14}, {29, 14}, {30, 14}, {31, 14}, {32, 20}, {33, 21}, {34, 18}, {35, 19},
    {36, 14}, {50, 14}, {51, 14}, {52, 14}, {53, 14}, {54, 14}, {55, 14}, {56, 14}, {57, 14},
    {58, 14}, {59, 1},  {60, 2},  {61, 3},  {62, 4},  {63, 5},  {64, 6},  {65, 7},  {66, 8},
    {67, 9},  {68, 10}, {69, 12}, {70, 13}, {71, 14}, {72, 14}, {73, 15}, {74, 16}, {75, 17},
    {76, 20}, {77, 21}, {78, 22}, {79, 45}, {80, 46}, {81, 47},
}};

std::string_view usCode(int id) {
    if (id < 0 || id >= static_cast<int>(kBuiltinCodes.size())) return {};
    return kBuiltinCodes[static_cast<std::size_t>(id)];
}

} // namespace

std::string builtinFormatCode(int id) {
    for (const Fallback& fallback : kEastAsianFallbacks)
        if (fallback.id == id) return std::string(usCode(fallback.usId));
    return std::string(usCode(id));
}

} // namespace brindlemark::numfmt
