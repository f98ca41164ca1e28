#pragma once
// How a locale writes numbers: its decimal and group separators and its currency symbol.

#include <optional>
#include <string>

namespace brindlemark::platform {

struct Separators {
    std::string decimal;
    std::string group; // empty where the locale groups no digits
};

// In UTF-8. Either part is missing when its locale is unknown or is the C locale, whose
// conventions the caller knows.
struct NumberConventions {
    std::optional<Separators> separators;
    std::optional<std::string> currencySymbol;
};

// A locale by name: "de_DE.UTF-8" anywhere, "de-DE" on Windows too.
NumberConventions namedNumberConventions(const std::string& localeName);

// The user's: on POSIX systems LC_NUMERIC gives the separators and LC_MONETARY the currency
// (LC_ALL overrides both, LANG stands in for them); on Windows the user's regional settings.
NumberConventions userNumberConventions();

} // namespace brindlemark::platform
