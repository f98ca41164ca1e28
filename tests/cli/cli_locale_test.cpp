// The user's locale decides which texts are numbers: "2,5" is two and a half under German
// regional settings and text under C (US English) ones. The settings reach the converter
// the way each system has them (see tests/support/user_locale.h).

#include "cli/run_converter.h"
#include "user_locale.h"

#include <gtest/gtest.h>
#include <ostream>

namespace brindlemark {
namespace {

using spreadsheet::ooxml::testing::fileBytes;
using spreadsheet::ooxml::testing::TemporaryFolder;
using spreadsheet::ooxml::testing::writeFile;
using testing::runConverter;
using testing::RunResult;

struct LocaleCase {
    const char* label;
    const char* locale;
    const char* converted; // the table after "Inch To Centimeter"
    const char* report;
};

// The label names the case in test names and messages.
void PrintTo(const LocaleCase& value, std::ostream* out) {
    *out << value.label;
}

class ConvertUnderLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(ConvertUnderLocale, ReadsAndWritesNumbersWithItsDecimalSeparator) {
    const auto environment = testing::userLocaleEnvironment(GetParam().locale);
    if (!environment) GTEST_SKIP() << GetParam().locale << " cannot be set up on this machine";
    TemporaryFolder folder;
    const auto table = folder / "Werte.csv";
    writeFile(table, "Wert;Einheit\r\n2,5;in\r\n");
    const RunResult result = runConverter({"--position", "0", table}, folder, {}, *environment);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(GetParam().report), std::string::npos) << result.out;
    EXPECT_EQ(fileBytes(table), GetParam().converted);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ConvertUnderLocale,
    ::testing::Values(
        LocaleCase{"German", "de_DE.UTF-8", "Wert;Einheit\r\n6,35;in\r\n", "1 cells converted"},
        LocaleCase{"UsEnglish", "C", "Wert;Einheit\r\n2,5;in\r\n", "nothing to convert"}));

} // namespace
} // namespace brindlemark
