#include "user_locale.h"

#include <algorithm>
#include <windows.h>

namespace brindlemark::testing {

namespace {

// "de_DE.UTF-8" is what Windows calls "de-DE"; C writes numbers as en-US does.
std::string windowsName(const std::string& localeName) {
    if (localeName == "C") return "en-US";
    std::string name = localeName.substr(0, localeName.find('.'));
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

std::string userLocaleName() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    std::string ascii;
    for (const wchar_t* c = name; *c != L'\0'; ++c)
        ascii += static_cast<char>(*c);
    return ascii;
}

} // namespace

// A child process has the user's regional settings; so the settings asked for are there
// only when they are this user's already. (Under Wine, a test program started with LC_ALL
// set passes that on to its children.)
std::optional<std::map<std::string, std::string>>
userLocaleEnvironment(const std::string& localeName) {
    if (userLocaleName() != windowsName(localeName)) return std::nullopt;
    return std::map<std::string, std::string>{};
}

} // namespace brindlemark::testing
