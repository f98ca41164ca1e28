// The user's locale on POSIX systems: LC_NUMERIC, LC_MONETARY, LC_ALL and LANG. A German
// locale is generated into a temporary folder when the machine has the tools and sources
// for it.

#include "spreadsheet/numfmt/number_locale.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace brindlemark::numfmt {
namespace {

namespace fs = std::filesystem;

void expectUsEnglish(const NumberLocale& locale) {
    EXPECT_EQ(locale.decimalSeparator, ".");
    EXPECT_EQ(locale.groupSeparator, ",");
    EXPECT_EQ(locale.currencySymbol, "$");
}

// Sets or clears environment variables for one test and puts the old values back.
class EnvironmentOverride {
  public:
    void set(const char* name, const char* value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvironmentOverride() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(NumberLocale, EnvironmentWithCLocaleIsUsEnglish) {
    EnvironmentOverride environment;
    environment.set("LC_ALL", "C");
    expectUsEnglish(NumberLocale::fromEnvironment());
    environment.set("LC_ALL", nullptr);
    environment.set("LC_NUMERIC", "POSIX");
    environment.set("LC_MONETARY", "xx_YY.bogus");
    environment.set("LANG", nullptr);
    expectUsEnglish(NumberLocale::fromEnvironment());
}

// Compiles de_DE.UTF-8 with localedef into a temporary folder once for the suite; the
// tests skip when the machine cannot build it.
class GeneratedGermanLocale : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!fs::exists("/usr/share/i18n/locales/de_DE") || !fs::exists("/usr/bin/localedef"))
            return;
        folder() = fs::temp_directory_path() / ("numfmt-locales-" + std::to_string(::getpid()));
        fs::create_directories(folder());
        std::string command = "/usr/bin/localedef -i de_DE -f UTF-8 '" +
                              (folder() / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        // localedef reports warnings with status 1 and still writes the locale.
        (void)std::system(command.c_str());
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!folder().empty()) fs::remove_all(folder(), ignored);
    }
    static fs::path& folder() {
        static fs::path generated;
        return generated;
    }

    void SetUp() override {
        if (folder().empty() || !fs::exists(folder() / "de_DE.UTF-8" / "LC_NUMERIC"))
            GTEST_SKIP() << "localedef could not build de_DE.UTF-8 on this machine";
        environment_.set("LOCPATH", folder().c_str());
    }

    EnvironmentOverride environment_;
};

TEST_F(GeneratedGermanLocale, NameGivesDecimalCommaPointGroupingAndEuro) {
    NumberLocale german = NumberLocale::fromName("de_DE.UTF-8");
    EXPECT_EQ(german.decimalSeparator, ",");
    EXPECT_EQ(german.groupSeparator, ".");
    EXPECT_EQ(german.currencySymbol, "\xE2\x82\xAC");
}

TEST_F(GeneratedGermanLocale, EnvironmentTakesNumericAndMonetaryCategoriesSeparately) {
    environment_.set("LC_ALL", nullptr);
    environment_.set("LANG", nullptr);
    environment_.set("LC_NUMERIC", "de_DE.UTF-8");
    environment_.set("LC_MONETARY", "C");
    NumberLocale mixed = NumberLocale::fromEnvironment();
    EXPECT_EQ(mixed.decimalSeparator, ",");
    EXPECT_EQ(mixed.groupSeparator, ".");
    EXPECT_EQ(mixed.currencySymbol, "$");

    environment_.set("LC_ALL", "de_DE.UTF-8");
    NumberLocale overridden = NumberLocale::fromEnvironment();
    EXPECT_EQ(overridden.decimalSeparator, ",");
    EXPECT_EQ(overridden.currencySymbol, "\xE2\x82\xAC");
}

} // namespace
} // namespace brindlemark::numfmt
