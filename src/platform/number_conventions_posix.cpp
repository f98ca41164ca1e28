/*
 * Reads POSIX locale conventions. A locale name, given or taken from the environment, is opened
 * with newlocale for the numeric and monetary categories. nl_langinfo_l then reads the radix, the
 * thousands separator and the currency string. The C locale and names the system does not know
 * give nothing. Each helper frees its handle on return, after the text it read has been copied
 * into std::string.
 */
#include "platform/number_conventions.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <string_view>
#include <type_traits>

namespace brindlemark::platform {

namespace {

struct LocaleDeleter {
    void operator()(locale_t locale) const { freelocale(locale); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

bool isCLocale(std::string_view name) {
    // "C.UTF-8" and the like keep the C number conventions, so they count as the C locale too.
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

// The first of the variables that is set and not empty, as the C library picks them.
std::string environmentLocaleName(const char* category) {
    // LC_ALL wins, then the category, then LANG; for example, with LC_ALL unset and
    // LC_NUMERIC=de_DE.UTF-8 the answer is de_DE.UTF-8.
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

LocaleHandle openLocale(const std::string& name) {
    if (isCLocale(name)) return nullptr;
    // newlocale returns null for a name the system does not have, which the callers turn into
    // nothing.
    return LocaleHandle(newlocale(LC_NUMERIC_MASK | LC_MONETARY_MASK, name.c_str(), nullptr));
}

std::optional<Separators> separatorsOf(const std::string& localeName) {
    const LocaleHandle locale = openLocale(localeName);
    if (!locale) return std::nullopt;
    return Separators{nl_langinfo_l(RADIXCHAR, locale.get()), nl_langinfo_l(THOUSEP, locale.get())};
}

std::optional<std::string> currencyOf(const std::string& localeName) {
    const LocaleHandle locale = openLocale(localeName);
    if (!locale) return std::nullopt;
    // CRNCYSTR starts with where the symbol goes ('-' before, '+' after, '.' instead of
    // the decimal separator); the symbol follows.
    std::string_view symbol = nl_langinfo_l(CRNCYSTR, locale.get());
    if (!symbol.empty() && (symbol[0] == '-' || symbol[0] == '+' || symbol[0] == '.'))
        symbol.remove_prefix(1);
    return std::string(symbol);
}

} // namespace

NumberConventions namedNumberConventions(const std::string& localeName) {
    return {separatorsOf(localeName), currencyOf(localeName)};
}

NumberConventions userNumberConventions() {
    return {separatorsOf(environmentLocaleName("LC_NUMERIC")),
            currencyOf(environmentLocaleName("LC_MONETARY"))};
}

} // namespace brindlemark::platform
