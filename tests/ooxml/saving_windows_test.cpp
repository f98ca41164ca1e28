// Saving the Windows way: the replaced file keeps its attributes, and a workbook another
// program holds open without letting others replace it (as spreadsheet programs hold the
// workbooks they show) is left as it was. (saving_posix_test.cpp: the same on POSIX systems.)

#include "../support/held_open_windows.h"
#include "platform/path_text.h"
#include "spreadsheet/ooxml/ooxml_application.h"
#include "workbook_builder.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace brindlemark::spreadsheet::ooxml {
namespace {

using testing::TemporaryFolder;
using testing::WorkbookBuilder;

double reopenedNumber(const std::filesystem::path& path) {
    auto reader = makeOoxmlApplication(numfmt::NumberLocale::usEnglish());
    return reader->open(path).worksheet(0).value({1, 1}).number;
}

TEST(OoxmlSaving, TheReplacedFileKeepsItsAttributes) {
    const TemporaryFolder folder;
    const auto path = folder / "book.xlsx";
    WorkbookBuilder().sheet({"Data", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}).writeTo(path);
    auto application = makeOoxmlApplication(numfmt::NumberLocale::usEnglish());
    Workbook& book = application->open(path);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    book.worksheet(0).setValue({1, 1}, 2);
    book.save();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(reopenedNumber(path), 2.0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(OoxmlSaving, AWorkbookHeldOpenElsewhereIsLeftUntouched) {
    const TemporaryFolder folder;
    const auto path = folder / "book.xlsx";
    WorkbookBuilder().sheet({"Data", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}).writeTo(path);
    const std::string before = testing::fileBytes(path);
    auto application = makeOoxmlApplication(numfmt::NumberLocale::usEnglish());
    Workbook& book = application->open(path);
    book.worksheet(0).setValue({1, 1}, 2.54);

    std::string message;
    {
        const brindlemark::testing::HeldOpen other(path, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   GENERIC_READ | GENERIC_WRITE);
        ASSERT_TRUE(other.holds());
        try {
            book.save();
        } catch (const AutomationError& error) {
            message = error.what();
        }
    }
    EXPECT_NE(message.find(platform::utf8(path)), std::string::npos) << message;
    EXPECT_NE(message.find("another program has the file open"), std::string::npos) << message;
    EXPECT_NE(message.find("unchanged"), std::string::npos) << message;
    EXPECT_EQ(testing::fileBytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

} // namespace
} // namespace brindlemark::spreadsheet::ooxml
