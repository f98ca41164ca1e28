// Separators and currency from locale names, as every system answers them. The user's
// locale is in number_locale_posix_test.cpp and number_locale_windows_test.cpp.

#include "spreadsheet/numfmt/number_locale.h"

#include <gtest/gtest.h>

namespace brindlemark::numfmt {
namespace {

void expectUsEnglish(const NumberLocale& locale) {
    EXPECT_EQ(locale.decimalSeparator, ".");
    EXPECT_EQ(locale.groupSeparator, ",");
    EXPECT_EQ(locale.currencySymbol, "$");
}

TEST(NumberLocale, CAndPosixCountAsUsEnglish) {
    expectUsEnglish(NumberLocale::usEnglish());
    expectUsEnglish(NumberLocale::fromName("C"));
    expectUsEnglish(NumberLocale::fromName("POSIX"));
    expectUsEnglish(NumberLocale::fromName("C.UTF-8"));
    expectUsEnglish(NumberLocale::fromName(""));
}

TEST(NumberLocale, UnknownNamesFallBackToUsEnglish) {
    expectUsEnglish(NumberLocale::fromName("xx_YY.bogus"));
    expectUsEnglish(NumberLocale::fromName("../../etc/passwd"));
}

} // namespace
} // namespace brindlemark::numfmt
