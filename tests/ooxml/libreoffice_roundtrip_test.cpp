// A workbook written by a real LibreOffice is converted by the engine and read back by
// LibreOffice. Skipped when LibreOffice (soffice) is not installed.

#include "spreadsheet/ooxml/ooxml_application.h"
#include "workbook_builder.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace brindlemark::spreadsheet::ooxml {
namespace {

namespace fs = std::filesystem;

bool sofficeInstalled() {
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Converts input into format inside outputFolder with a private LibreOffice profile.
void convertWithLibreOffice(const fs::path& profile, const fs::path& input,
                            const std::string& format, const fs::path& outputFolder) {
    const std::string command = "soffice -env:UserInstallation=file://" + profile.string() +
                                " --headless --norestore --convert-to " + format + " --outdir " +
                                quoted(outputFolder) + " " + quoted(input) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(LibreOfficeRoundTrip, ConvertedCellIsReadBackByLibreOffice) {
    if (!sofficeInstalled()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    testing::TemporaryFolder folder;
    const fs::path profile = folder / "profile";
    testing::writeFile(folder / "lengths.csv", "Part,Inches\nbolt,2.5\nnut,4\n");
    convertWithLibreOffice(profile, folder / "lengths.csv", "xlsx", folder / "xlsx");
    const fs::path workbook = folder / "xlsx" / "lengths.xlsx";
    ASSERT_TRUE(fs::exists(workbook));

    {
        auto application = makeOoxmlApplication(numfmt::NumberLocale::usEnglish());
        Workbook& book = application->open(workbook);
        Worksheet& sheet = book.activeSheet();
        EXPECT_EQ(sheet.usedRange(), (CellRange{{1, 1}, {3, 2}}));
        EXPECT_EQ(sheet.text({1, 2}), "Inches");
        ASSERT_EQ(sheet.text({2, 2}), "2.5");
        sheet.setValue({2, 2}, 2.5 * 2.54);
        book.save();
        application->quit();
    }

    convertWithLibreOffice(profile, workbook, "csv", folder / "csv");
    const std::string csv = testing::fileBytes(folder / "csv" / "lengths.csv");
    EXPECT_NE(csv.find("bolt,6.35"), std::string::npos) << csv;
    EXPECT_NE(csv.find("nut,4"), std::string::npos) << csv;
}

} // namespace
} // namespace brindlemark::spreadsheet::ooxml
