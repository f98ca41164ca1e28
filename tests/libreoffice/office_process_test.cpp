// The office process behind an engine set: started on first need, replaced after a crash,
// ended with the set.

#include "office_files.h"
#include "scratch_folder.h"
#include "spreadsheet/engine_set.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace brindlemark::spreadsheet {
namespace {

using brindlemark::testing::ScratchFolder;

// Office processes this test process started (children named soffice.bin).
std::vector<int> officeChildren() {
    std::vector<int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos || line.find("(soffice.bin)") == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && state != 'Z') children.push_back(std::stoi(name));
    }
    return children;
}

class OfficeLifecycle : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        const auto source = folder_.file("cycle.fods", testing::numberGridFlatSpreadsheet(3, 3));
        workbook_ =
            testing::convertWithOffice(source, "ods", folder_.path() / "made", folder_.path());
    }
    ScratchFolder folder_;
    std::filesystem::path workbook_;
};

TEST_F(OfficeLifecycle, StartsOnFirstNeedAndEndsWithTheSet) {
    ASSERT_TRUE(officeChildren().empty());
    {
        EngineSet engines(numfmt::NumberLocale::usEnglish());
        EXPECT_TRUE(officeChildren().empty());
        auto first = engines.applicationFor(workbook_);
        first->open(workbook_);
        const auto running = officeChildren();
        ASSERT_EQ(running.size(), 1u);
        first->quit();
        // A second file reuses the same office.
        auto second = engines.applicationFor(workbook_);
        EXPECT_EQ(second->open(workbook_).worksheet(0).text({1, 1}), "1001");
        EXPECT_EQ(officeChildren(), running);
    }
    EXPECT_TRUE(officeChildren().empty());
}

TEST_F(OfficeLifecycle, CrashIsReportedForThatFileAndTheNextFileGetsANewOffice) {
    EngineSet engines(numfmt::NumberLocale::usEnglish());
    auto application = engines.applicationFor(workbook_);
    Workbook& book = application->open(workbook_);
    const auto running = officeChildren();
    ASSERT_EQ(running.size(), 1u);
    ::kill(running.front(), SIGKILL);

    std::string message;
    try {
        book.worksheet(0).text({1, 1}); // first touch of the sheet asks the office
    } catch (const AutomationError& error) {
        message = error.what();
    }
    EXPECT_NE(message.find("LibreOffice"), std::string::npos) << message;
    EXPECT_NE(message.find("cycle.ods"), std::string::npos) << message;
    application->quit();

    auto next = engines.applicationFor(workbook_);
    Workbook& again = next->open(workbook_);
    EXPECT_EQ(again.worksheet(0).text({3, 3}), "3003");
    const auto replacement = officeChildren();
    ASSERT_EQ(replacement.size(), 1u);
    EXPECT_NE(replacement.front(), running.front());
}

TEST_F(OfficeLifecycle, UnreadableFileIsReportedAndTheOfficeCarriesOn) {
    EngineSet engines(numfmt::NumberLocale::usEnglish(), EngineChoice::LibreOffice);
    // A zip that ends half-way: an .ods cut short by a failed copy.
    const std::string whole = testing::contentOf(workbook_);
    const auto broken = folder_.file("broken.ods", whole.substr(0, whole.size() / 3));
    // The engine choice already refuses it; handed to the office anyway, the office says no
    // and goes on working.
    try {
        engines.applicationFor(broken);
        ADD_FAILURE() << "chose an engine for a broken file";
    } catch (const AutomationError& error) {
        EXPECT_NE(std::string(error.what()).find("damaged or truncated"), std::string::npos)
            << error.what();
    }
    auto application = engines.applicationFor(workbook_);
    try {
        application->open(broken);
        ADD_FAILURE() << "opened a broken file";
    } catch (const AutomationError& error) {
        EXPECT_NE(std::string(error.what()).find("broken.ods"), std::string::npos) << error.what();
    }
    EXPECT_EQ(application->open(workbook_).worksheet(0).text({2, 1}), "2001");
}

} // namespace
} // namespace brindlemark::spreadsheet
