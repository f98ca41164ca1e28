/*
 * Reads Windows locale conventions. A POSIX-style name is rewritten to the Windows form and
 * checked with IsValidLocaleName. GetLocaleInfoEx then reads the decimal separator, the thousands
 * separator and the currency symbol. The user's conventions come from the user default locale.
 */
#include "platform/number_conventions.h"
#include "platform/windows_text.h"

#include <algorithm>
#include <cctype>
#include <windows.h>

namespace brindlemark::platform {

namespace {

// "de_DE.UTF-8" and "de_DE@euro" name what Windows calls "de-DE". Anything but letters,
// digits and separators is no locale name.
std::optional<std::wstring> windowsLocaleName(std::string name) {
    // Keeps the part before any codeset or modifier; for example, "de_DE.UTF-8" becomes "de_DE"
    // here and "de-DE" below.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return std::isalnum(c) != 0 || c == '_' || c == '-';
        }))
        return std::nullopt;
    std::replace(name.begin(), name.end(), '_', '-');
    return wideFromUtf8(name);
}

std::optional<std::string> localeText(const wchar_t* locale, LCTYPE item) {
    wchar_t buffer[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = GetLocaleInfoEx(locale, item, buffer, LOCALE_NAME_MAX_LENGTH);
    if (length <= 0) return std::nullopt;
    // The returned length counts the terminating null, so one character is dropped.
    return utf8FromWide(std::wstring_view(buffer, static_cast<std::size_t>(length - 1)));
}

NumberConventions conventionsOf(const wchar_t* locale) {
    NumberConventions conventions;
    const auto decimal = localeText(locale, LOCALE_SDECIMAL);
    const auto group = localeText(locale, LOCALE_STHOUSAND);
    // The separators are set only as a pair, so a failed lookup of either leaves both unknown,
    // while the currency stands on its own.
    if (decimal && group) conventions.separators = Separators{*decimal, *group};
    conventions.currencySymbol = localeText(locale, LOCALE_SCURRENCY);
    return conventions;
}

} // namespace

NumberConventions namedNumberConventions(const std::string& localeName) {
    const auto name = windowsLocaleName(localeName);
    // C and POSIX are no Windows names; the caller knows what they mean.
    if (!name || *name == L"C" || *name == L"POSIX" || IsValidLocaleName(name->c_str()) == 0)
        return {};
    return conventionsOf(name->c_str());
}

NumberConventions userNumberConventions() {
    return conventionsOf(LOCALE_NAME_USER_DEFAULT);
}

} // namespace brindlemark::platform
