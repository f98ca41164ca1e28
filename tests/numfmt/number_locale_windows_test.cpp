// The user's locale on Windows: the regional settings, read with GetLocaleInfoEx. Locale
// names come in Windows' form ("de-DE") or POSIX's ("de_DE.UTF-8").

#include "spreadsheet/numfmt/number_locale.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <windows.h>

namespace brindlemark::numfmt {
namespace {

struct NamedLocale {
    const char* label;
    const char* name;
    const char* decimal;
    const char* group;
    const char* currency;
};

// The label names the case in test names and messages.
void PrintTo(const NamedLocale& value, std::ostream* out) {
    *out << value.label;
}

class WindowsLocaleNames : public ::testing::TestWithParam<NamedLocale> {};

TEST_P(WindowsLocaleNames, GiveTheLocalesSeparatorsAndCurrency) {
    const NamedLocale& expected = GetParam();
    const NumberLocale locale = NumberLocale::fromName(expected.name);
    EXPECT_EQ(locale.decimalSeparator, expected.decimal) << expected.name;
    EXPECT_EQ(locale.groupSeparator, expected.group) << expected.name;
    EXPECT_EQ(locale.currencySymbol, expected.currency) << expected.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, WindowsLocaleNames,
    ::testing::Values(NamedLocale{"GermanWindowsName", "de-DE", ",", ".", "\u20AC"},
                      NamedLocale{"GermanPosixName", "de_DE.UTF-8", ",", ".", "\u20AC"},
                      NamedLocale{"GermanPosixModifier", "de_DE@euro", ",", ".", "\u20AC"},
                      NamedLocale{"UsEnglish", "en-US", ".", ",", "$"},
                      NamedLocale{"BrazilianPortuguese", "pt-BR", ",", ".", "R$"},
                      NamedLocale{"SwissGerman", "de-CH", ".", "\u2019", "CHF"}));

std::string userLocaleName() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    std::string ascii;
    for (const wchar_t* c = name; *c != L'\0'; ++c)
        ascii += static_cast<char>(*c);
    return ascii;
}

TEST(WindowsUserLocale, IsTheLocaleOfTheRegionalSettings) {
    const NumberLocale user = NumberLocale::fromEnvironment();
    const NumberLocale named = NumberLocale::fromName(userLocaleName());
    EXPECT_EQ(user.decimalSeparator, named.decimalSeparator) << userLocaleName();
    EXPECT_EQ(user.groupSeparator, named.groupSeparator) << userLocaleName();
    EXPECT_EQ(user.currencySymbol, named.currencySymbol) << userLocaleName();
}

// Runs for real where the regional settings are German: ctest starts it a second time under
// Wine with LC_ALL=de_DE.UTF-8, which Wine takes as the user's locale.
TEST(WindowsUserLocale, GermanRegionalSettingsGiveADecimalComma) {
    if (userLocaleName() != "de-DE")
        GTEST_SKIP() << "the regional settings are " << userLocaleName() << ", not de-DE";
    const NumberLocale user = NumberLocale::fromEnvironment();
    EXPECT_EQ(user.decimalSeparator, ",");
    EXPECT_EQ(user.groupSeparator, ".");
    EXPECT_EQ(user.currencySymbol, "\u20AC");
}

} // namespace
} // namespace brindlemark::numfmt
