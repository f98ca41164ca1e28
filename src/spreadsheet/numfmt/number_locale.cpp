#include "number_locale.h"

#include "platform/number_conventions.h"

namespace brindlemark::numfmt {

namespace {

// What the system knows replaces the US English defaults part by part.
NumberLocale withConventions(const platform::NumberConventions& conventions) {
    NumberLocale result = NumberLocale::usEnglish();
    if (conventions.separators) {
        if (!conventions.separators->decimal.empty())
            result.decimalSeparator = conventions.separators->decimal;
        // Some locales group nothing; they still show the digits, just ungrouped.
        result.groupSeparator = conventions.separators->group;
    }
    if (conventions.currencySymbol && !conventions.currencySymbol->empty())
        result.currencySymbol = *conventions.currencySymbol;
    return result;
}

} // namespace

NumberLocale NumberLocale::usEnglish() {
    return NumberLocale{};
}

NumberLocale NumberLocale::fromName(const std::string& localeName) {
    return withConventions(platform::namedNumberConventions(localeName));
}

NumberLocale NumberLocale::fromEnvironment() {
    return withConventions(platform::userNumberConventions());
}

} // namespace brindlemark::numfmt
