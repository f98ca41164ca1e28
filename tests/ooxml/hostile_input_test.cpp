// Workbooks built to hurt a reader: zip bombs, entity expansion, contradictory or absurd
// parts. Each is refused with a message naming the file and the cause, or read within sane
// bounds, and the file on disk is never changed.

#include "spreadsheet/ooxml/ooxml_application.h"
#include "spreadsheet/ooxml/part_error.h"
#include "spreadsheet/ooxml/zip_package.h"
#include "workbook_builder.h"
#include "zip_bomb.h"

#include <gtest/gtest.h>

namespace brindlemark::spreadsheet::ooxml {
namespace {

using testing::SheetContent;
using testing::TemporaryFolder;
using testing::WorkbookBuilder;

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

class HostileInput : public ::testing::Test {
  protected:
    std::string openError(const std::filesystem::path& path) {
        return messageOf([&] { application->open(path); });
    }

    // Converting every cell as a scan would: reading each text, writing each number.
    void touchEveryCell(const std::filesystem::path& path) {
        Workbook& book = application->open(path);
        for (std::size_t s = 0; s < book.worksheetCount(); ++s) {
            Worksheet& sheet = book.worksheet(s);
            sheet.forEachStoredCell(sheet.usedRange(), [&](CellAddress cell) {
                if (!sheet.text(cell).empty()) sheet.setValue(cell, 1.5);
            });
        }
        book.save();
    }

    TemporaryFolder folder;
    std::unique_ptr<Application> application =
        makeOoxmlApplication(numfmt::NumberLocale::usEnglish());
};

TEST_F(HostileInput, ZipBombsAreRefusedBeforeTheyInflate) {
    testing::writeZipBomb(folder / "bomb.xlsx", 3'200'000'000u);
    const std::string message = openError(folder / "bomb.xlsx");
    EXPECT_NE(message.find((folder / "bomb.xlsx").string()), std::string::npos) << message;
    EXPECT_NE(message.find("would expand to 3051 MB"), std::string::npos) << message;
    EXPECT_NE(message.find("zip bomb"), std::string::npos) << message;

    // A size in the directory larger than the file is damage, found before it decides how
    // much memory to take.
    WorkbookBuilder()
        .sheet({"Data", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"})
        .writeTo(folder / "liar.xlsx");
    testing::claimCompressedSize(folder / "liar.xlsx", "xl/workbook.xml", 0x7FFFFFF0u);
    EXPECT_NE(openError(folder / "liar.xlsx")
                  .find("xl/workbook.xml is damaged (the zip directory gives it more bytes"),
              std::string::npos);

    // The limit is on the whole package: parts that fit one by one still add up.
    WorkbookBuilder many;
    many.sheet({"A", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"})
        .sheet({"B", R"(<row r="1"><c r="A1"><v>2</v></c></row>)"});
    many.writeTo(folder / "many.xlsx");
    ZipPackage roomy(folder / "many.xlsx");
    EXPECT_NO_THROW(roomy.read("xl/worksheets/sheet1.xml"));
    const std::uint64_t sheetSize = roomy.read("xl/worksheets/sheet2.xml").size();
    ZipPackage tight(folder / "many.xlsx", sheetSize + sheetSize / 2);
    EXPECT_NO_THROW(tight.read("xl/worksheets/sheet1.xml"));
    EXPECT_THROW(tight.read("xl/worksheets/sheet2.xml"), PartError);
}

TEST_F(HostileInput, DocumentTypesAndEntitiesAreRefusedInEveryPart) {
    const std::string laughs =
        R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">)"
        R"(<!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">)"
        R"(<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">)"
        R"(<!ENTITY lol4 "&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;">)"
        R"(<!ENTITY lol5 "&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;">)"
        R"(<!ENTITY lol6 "&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;">)"
        R"(<!ENTITY lol7 "&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;">)"
        R"(<!ENTITY lol8 "&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;">)"
        R"(<!ENTITY lol9 "&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;">]>)";
    const std::string external =
        R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY secret SYSTEM "file:///etc/passwd">]>)";
    const std::string sheetBody =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol9;</t></is></c></row>)"
        R"(</sheetData></worksheet>)";
    const std::string stringsBody =
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<si><t>&secret;</t></si></sst>)";
    const std::string stylesBody =
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<numFmts><numFmt numFmtId="164" formatCode="&secret;"/></numFmts></styleSheet>)";

    const std::vector<std::pair<std::string, std::string>> cases{
        {"xl/worksheets/sheet1.xml", laughs + sheetBody},
        {"xl/sharedStrings.xml", external + stringsBody},
        {"xl/styles.xml", external + stylesBody},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [part, bytes] = cases[i];
        WorkbookBuilder builder;
        builder.sheet({"Data", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"})
            .sharedStrings({"<t>x</t>"})
            .part(part, bytes);
        const auto path = folder / ("entities " + std::to_string(i) + ".xlsx");
        builder.writeTo(path);
        const std::string before = testing::fileBytes(path);
        const std::string message = openError(path);
        EXPECT_NE(message.find(path.string()), std::string::npos) << message;
        EXPECT_NE(message.find(part + " has a document type declaration"), std::string::npos)
            << message;
        EXPECT_EQ(testing::fileBytes(path), before);
    }
}

TEST_F(HostileInput, ContradictoryPartsNameTheFault) {
    WorkbookBuilder twins;
    twins.sheet({"Data", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"})
        .sheet({"DATA", R"(<row r="1"><c r="A1"><v>2</v></c></row>)"});
    twins.writeTo(folder / "twins.xlsx");
    EXPECT_NE(openError(folder / "twins.xlsx").find("names two sheets \"DATA\""),
              std::string::npos);

    // Two spellings of one part name one part.
    WorkbookBuilder spellings;
    spellings.sheet({"Data", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"})
        .sheet({"Copy", ""})
        .part(
            "xl/_rels/workbook.xml.rels",
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Target="worksheets/sheet1.xml" Type="http://schemas.)"
            R"(openxmlformats.org/officeDocument/2006/relationships/worksheet"/>)"
            R"(<Relationship Id="rId2" Target="Worksheets/SHEET1.xml" Type="http://schemas.)"
            R"(openxmlformats.org/officeDocument/2006/relationships/worksheet"/>)"
            R"(</Relationships>)");
    spellings.writeTo(folder / "spellings.xlsx");
    EXPECT_NE(openError(folder / "spellings.xlsx")
                  .find(R"(sheets "Data" and "Copy" are the same part xl/worksheets/sheet1.xml)"),
              std::string::npos)
        << openError(folder / "spellings.xlsx");

    WorkbookBuilder missing;
    missing.sheet({"Data", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"})
        .sheet({"Gone", R"(<row r="1"><c r="A1"><v>2</v></c></row>)"});
    missing.writeTo(folder / "missing.xlsx");
    std::string zip = testing::fileBytes(folder / "missing.xlsx");
    // Renaming the entry (same length) leaves the workbook pointing at nothing.
    for (auto at = zip.find("xl/worksheets/sheet2.xml"); at != std::string::npos;
         at = zip.find("xl/worksheets/sheet2.xml", at + 1))
        zip[at + 18] = '9';
    testing::writeFile(folder / "missing.xlsx", zip);
    EXPECT_NE(openError(folder / "missing.xlsx").find("the sheet \"Gone\" is missing"),
              std::string::npos);

    // A cell pointing past the end of the string table stops the work on the file.
    const auto strings = folder / "strings.xlsx";
    WorkbookBuilder()
        .sheet({"Data", R"(<row r="1"><c r="A1"><v>4</v></c><c r="B1" t="s"><v>7</v></c></row>)"})
        .sharedStrings({"<t>only</t>"})
        .writeTo(strings);
    const std::string before = testing::fileBytes(strings);
    const std::string message = messageOf([&] { touchEveryCell(strings); });
    EXPECT_NE(message.find(strings.string() + " is damaged: cell B1 of the sheet \"Data\" refers "
                                              "to shared string \"7\", but the workbook has 1"),
              std::string::npos)
        << message;
    EXPECT_EQ(testing::fileBytes(strings), before);
}

TEST_F(HostileInput, AbsurdDimensionsAreNotBelieved) {
    // The dimension claims the whole grid; the sheet holds three cells. Reading must not take
    // memory for the grid, and the used range is what is really there.
    const auto path = folder / "absurd.xlsx";
    WorkbookBuilder()
        .sheet({"Data", R"(<row r="2"><c r="B2"><v>1</v></c><c r="C2"><v>2</v></c></row>)"
                        R"(<row r="9"><c r="D9"><v>3</v></c></row>)"})
        .writeTo(path);
    std::string sheet = *testing::readPart(path, "xl/worksheets/sheet1.xml");
    sheet.insert(sheet.find("<sheetData"), R"(<dimension ref="A1:XFD1048576"/>)");
    WorkbookBuilder().sheet({"Data"}).part("xl/worksheets/sheet1.xml", sheet).writeTo(path);
    Workbook& book = application->open(path);
    const CellRange used = book.worksheet(0).usedRange();
    EXPECT_EQ(used.first, (CellAddress{2, 2}));
    EXPECT_EQ(used.last, (CellAddress{9, 4}));
    application->quit();
    touchEveryCell(path);
    auto again = makeOoxmlApplication(numfmt::NumberLocale::usEnglish());
    EXPECT_EQ(again->open(path).worksheet(0).value({9, 4}).number, 1.5);
}

} // namespace
} // namespace brindlemark::spreadsheet::ooxml
