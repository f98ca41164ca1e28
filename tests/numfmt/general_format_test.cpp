// General: at most 11 characters besides the sign, rounded to fit, no trailing zeros.

#include "format_case.h"

namespace brindlemark::numfmt::testing {
namespace {

TEST(GeneralFormat, IntegersUpToElevenDigitsShowInFull) {
    expectFormats({
        {"General", 0, "0"},
        {"General", 1, "1"},
        {"General", -1, "-1"},
        {"General", 100, "100"},
        {"General", 99999999999, "99999999999"},
        {"General", 12345678901, "12345678901"},
        {"General", -12345678901, "-12345678901"},
    });
}

TEST(GeneralFormat, TwelveIntegerDigitsSwitchToScientific) {
    expectFormats({
        {"General", 123456789012, "1.23457E+11"},
        {"General", -123456789012, "-1.23457E+11"},
        {"General", 99999999999.5, "1E+11"},
        {"General", 1e15, "1E+15"},
        {"General", 1e100, "1E+100"},
        {"General", 1.23456789e100, "1.2346E+100"},
    });
}

TEST(GeneralFormat, DecimalsAreRoundedToTheRemainingWidth) {
    expectFormats({
        {"General", 1.0 / 3, "0.333333333"},
        {"General", 2.0 / 3, "0.666666667"},
        {"General", -2.0 / 3, "-0.666666667"},
        {"General", 3.14159265358979, "3.141592654"},
        {"General", 123456.789, "123456.789"},
        {"General", 123456789.123, "123456789.1"},
        {"General", 1234567890.12, "1234567890"},
        {"General", 1234.5678, "1234.5678"},
        {"General", 0.099999999999, "0.1"},
    });
}

TEST(GeneralFormat, NoTrailingZerosAndNoBinaryNoise) {
    expectFormats({
        {"General", 1.5, "1.5"},
        {"General", 0.5, "0.5"},
        {"General", 0.1, "0.1"},
        {"General", 0.1 + 0.2, "0.3"},
        {"General", 2.50, "2.5"},
        {"General", 1e-4, "0.0001"},
        {"General", -0.0, "0"},
    });
}

TEST(GeneralFormat, MagnitudesBelowOneTenThousandthSwitchToScientific) {
    expectFormats({
        {"General", 0.00012345678901, "0.000123457"},
        {"General", 0.0000999999999999, "0.0001"},
        {"General", 1e-5, "1E-05"},
        {"General", -1e-5, "-1E-05"},
        {"General", 0.00005, "5E-05"},
        {"General", 0.0000123456, "1.23456E-05"},
        {"General", 1.23456789e-10, "1.23457E-10"},
        {"General", 1e-100, "1E-100"},
    });
}

TEST(GeneralFormat, DecimalSeparatorFollowsTheLocale) {
    expectFormats({{"General", 1.5, "1,5"},
                   {"General", 1.0 / 3, "0,333333333"},
                   {"General", 1234567.25, "1234567,25"},
                   {"General", 1.5e20, "1,5E+20"}},
                  decimalCommaLocale());
}

TEST(GeneralFormat, EmptyCodeAndGeneralKeywordInSections) {
    expectFormats({
        {"", 1.5, "1.5"},
        {"general", 2.25, "2.25"},
        {"\"$\"General", 5.5, "$5.5"},
        {"[Red]General;[Blue]-General", -5, "-5"},
        {"General;(General)", -3, "(3)"},
        {"0.0;General", -2.5, "2.5"},
        {"General \"kg\"", 12, "12 kg"},
        {"\"$\"General", -5, "-$5"},
    });
}

} // namespace
} // namespace brindlemark::numfmt::testing
