#include "number_locale.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <string_view>

namespace brindlemark::numfmt {

namespace {

struct LocaleDeleter {
    void operator()(locale_t locale) const { freelocale(locale); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

bool meansUsEnglish(std::string_view name) {
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

// The first of the variables that is set and not empty, as the C library picks them.
std::string environmentLocaleName(const char* category) {
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

LocaleHandle openLocale(const std::string& name) {
    if (meansUsEnglish(name)) return nullptr;
    return LocaleHandle(newlocale(LC_NUMERIC_MASK | LC_MONETARY_MASK, name.c_str(), nullptr));
}

void takeSeparators(NumberLocale& target, locale_t locale) {
    std::string decimal = nl_langinfo_l(RADIXCHAR, locale);
    if (!decimal.empty()) target.decimalSeparator = decimal;
    // Some locales group nothing; they still show the digits, just ungrouped.
    target.groupSeparator = nl_langinfo_l(THOUSEP, locale);
}

void takeCurrency(NumberLocale& target, locale_t locale) {
    // CRNCYSTR starts with where the symbol goes ('-' before, '+' after, '.' instead of
    // the decimal separator); the symbol follows.
    std::string_view symbol = nl_langinfo_l(CRNCYSTR, locale);
    if (!symbol.empty() && (symbol[0] == '-' || symbol[0] == '+' || symbol[0] == '.'))
        symbol.remove_prefix(1);
    if (!symbol.empty()) target.currencySymbol = std::string(symbol);
}

} // namespace

NumberLocale NumberLocale::usEnglish() {
    return NumberLocale{};
}

NumberLocale NumberLocale::fromName(const std::string& localeName) {
    NumberLocale result = usEnglish();
    LocaleHandle locale = openLocale(localeName);
    if (!locale) return result;
    takeSeparators(result, locale.get());
    takeCurrency(result, locale.get());
    return result;
}

NumberLocale NumberLocale::fromEnvironment() {
    NumberLocale result = usEnglish();
    if (LocaleHandle numeric = openLocale(environmentLocaleName("LC_NUMERIC")))
        takeSeparators(result, numeric.get());
    if (LocaleHandle monetary = openLocale(environmentLocaleName("LC_MONETARY")))
        takeCurrency(result, monetary.get());
    return result;
}

} // namespace brindlemark::numfmt
