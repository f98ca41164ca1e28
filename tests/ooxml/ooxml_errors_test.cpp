// Files the engine cannot open or save: every failure is an AutomationError that names the
// file and the cause, and leaves the file on disk as it was.

#include "../support/compound_file.h"
#include "spreadsheet/ooxml/ooxml_application.h"
#include "workbook_builder.h"

#include <gtest/gtest.h>

namespace brindlemark::spreadsheet::ooxml {
namespace {

using testing::SheetContent;
using testing::TemporaryFolder;
using testing::WorkbookBuilder;

class OoxmlErrors : public ::testing::Test {
  protected:
    // The message of the error opening path throws; fails the test when none is thrown.
    std::string openError(const std::filesystem::path& path) {
        try {
            application->open(path);
        } catch (const AutomationError& error) {
            return error.what();
        }
        ADD_FAILURE() << "opening " << path << " should fail";
        return {};
    }

    void expectOpenError(const std::filesystem::path& path, const std::string& cause) {
        const std::string message = openError(path);
        EXPECT_NE(message.find(path.string()), std::string::npos) << message;
        EXPECT_NE(message.find(cause), std::string::npos) << message;
    }

    static WorkbookBuilder simpleBook() {
        WorkbookBuilder builder;
        builder.sheet({"Data", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"});
        return builder;
    }

    TemporaryFolder folder;
    std::unique_ptr<Application> application =
        makeOoxmlApplication(numfmt::NumberLocale::usEnglish());
};

TEST_F(OoxmlErrors, FilesThatAreNoWorkbooks) {
    expectOpenError(folder / "missing.xlsx", "does not exist");

    testing::writeFile(folder / "text.xlsx", "just some text, not a zip file at all");
    expectOpenError(folder / "text.xlsx", "not a workbook");

    testing::writeZip(folder / "other.xlsx", {{"readme.txt", "hello"}});
    expectOpenError(folder / "other.xlsx", "without a workbook part");

    WorkbookBuilder document = simpleBook();
    document.part(
        "[Content_Types].xml",
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)");
    document.writeTo(folder / "document.xlsx");
    expectOpenError(folder / "document.xlsx", "not a workbook");
    EXPECT_EQ(application->workbookCount(), 0u);
}

TEST_F(OoxmlErrors, PasswordProtectedAndOldBinaryFiles) {
    testing::writeFile(folder / "secret.xlsx",
                       brindlemark::testing::compoundFileWithStream(u"EncryptedPackage"));
    expectOpenError(folder / "secret.xlsx", "is password-protected");

    testing::writeFile(folder / "old.xls", brindlemark::testing::compoundFileWithStream(u"Book"));
    expectOpenError(folder / "old.xls", "older binary Office file");
}

TEST_F(OoxmlErrors, CorruptZipAndMalformedParts) {
    simpleBook().writeTo(folder / "book.xlsx");
    std::string bytes = testing::fileBytes(folder / "book.xlsx");
    testing::writeFile(folder / "cut.xlsx", bytes.substr(0, bytes.size() / 2));
    expectOpenError(folder / "cut.xlsx", "cut.xlsx: ");

    WorkbookBuilder broken = simpleBook();
    broken.part("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row></sheetData></worksheet>");
    broken.writeTo(folder / "broken.xlsx");
    expectOpenError(folder / "broken.xlsx", "xl/worksheets/sheet1.xml is not well-formed XML");

    WorkbookBuilder badStyles = simpleBook();
    badStyles.styles("<styleSheet><cellXfs>");
    badStyles.writeTo(folder / "styles.xlsx");
    expectOpenError(folder / "styles.xlsx", "xl/styles.xml is not well-formed XML");

    WorkbookBuilder badReference = simpleBook();
    badReference.part(
        "xl/worksheets/sheet1.xml",
        R"(<worksheet><sheetData><row r="1"><c r="A0"><v>1</v></c></row></sheetData></worksheet>)");
    badReference.writeTo(folder / "reference.xlsx");
    expectOpenError(folder / "reference.xlsx", "invalid reference \"A0\"");
}

TEST_F(OoxmlErrors, DamagedEntriesNameThePart) {
    // A byte changed inside the compressed sheet, and one inside a sheet stored as it is:
    // both are caught (bad data, wrong size or CRC) instead of read as something else.
    for (const bool compressed : {true, false}) {
        WorkbookBuilder builder = simpleBook();
        if (!compressed) builder.uncompressed();
        const auto path = folder / (compressed ? "deflated.xlsx" : "stored.xlsx");
        builder.writeTo(path);
        const auto raw = testing::rawEntry(path, "xl/worksheets/sheet1.xml");
        std::string bytes = testing::fileBytes(path);
        const auto at = bytes.find(raw.compressedBytes);
        ASSERT_NE(at, std::string::npos);
        bytes[at + raw.compressedBytes.size() / 2] ^= 0x5a;
        testing::writeFile(path, bytes);
        expectOpenError(path, "xl/worksheets/sheet1.xml is damaged");
    }
}

TEST_F(OoxmlErrors, LockFilesOfOtherProgramsStopOpenAndSave) {
    const auto path = folder / "shared book.xlsx";
    simpleBook().writeTo(path);
    for (const std::string lockName : {"~$shared book.xlsx", ".~lock.shared book.xlsx#"}) {
        testing::writeFile(folder / lockName, "someone");
        const std::string message = openError(path);
        EXPECT_NE(message.find("is open in another program (lock file " +
                               (folder / lockName).string() + ")"),
                  std::string::npos)
            << message;
        std::filesystem::remove(folder / lockName);
    }

    Workbook& book = application->open(path);
    book.worksheet(0).setValue({1, 1}, 2);
    const std::string bytes = testing::fileBytes(path);
    testing::writeFile(folder / ".~lock.shared book.xlsx#", "someone");
    EXPECT_THROW(book.save(), AutomationError);
    EXPECT_EQ(testing::fileBytes(path), bytes);
}

} // namespace
} // namespace brindlemark::spreadsheet::ooxml
