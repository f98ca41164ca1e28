#pragma once
// The separators and currency symbol numbers are shown and read with.

#include <string>

namespace brindlemark::numfmt {

struct NumberLocale {
    std::string decimalSeparator = ".";
    std::string groupSeparator = ",";
    std::string currencySymbol = "$";

    // Decimal point, comma grouping, dollar sign: also what the C/POSIX locale means here.
    static NumberLocale usEnglish();
    // The user's: LC_NUMERIC and LC_MONETARY of the environment (LC_ALL overrides them) on
    // POSIX systems, the regional settings on Windows.
    static NumberLocale fromEnvironment();
    // From a locale name such as "de_DE.UTF-8" (or "de-DE" on Windows); US English when the
    // name is unknown.
    static NumberLocale fromName(const std::string& localeName);
};

} // namespace brindlemark::numfmt
