// Formula results after a conversion: what a calculator computed is stored in the formula
// cells that still hold their formula (only their results change), the workbook asks the
// spreadsheet application to recalculate on open, and what could not be computed is said.

#include "spreadsheet/ooxml/ooxml_application.h"
#include "spreadsheet/ooxml/workbook_part.h"
#include "workbook_builder.h"

#include <gtest/gtest.h>

namespace brindlemark::spreadsheet::ooxml {
namespace {

using testing::readPart;
using testing::SheetContent;
using testing::TemporaryFolder;
using testing::WorkbookBuilder;

// Hands back fixed results, as a spreadsheet would compute them, and keeps what it saw.
class FixedCalculator final : public FormulaCalculator {
  public:
    explicit FixedCalculator(FormulaResults results) : results_(std::move(results)) {}
    FormulaResults calculate(const std::filesystem::path& workbook) override {
        seen.push_back(workbook);
        sheetsSeen.push_back(readPart(workbook, "xl/worksheets/sheet1.xml").value_or(""));
        return results_;
    }
    std::vector<std::filesystem::path> seen;
    std::vector<std::string> sheetsSeen;

  private:
    FormulaResults results_;
};

class FailingCalculator final : public FormulaCalculator {
  public:
    FormulaResults calculate(const std::filesystem::path&) override {
        throw AutomationError("LibreOffice is not installed");
    }
};

CellValue number(double value) {
    return {CellKind::Number, value, {}};
}

// A1 is the input the conversion writes; the formulas depend on it, except F1.
const char* kFormulaRow = R"(<row r="1"><c r="A1"><v>10</v></c>)"
                          R"(<c r="B1"><f>A1*2</f><v>20</v></c>)"
                          R"(<c r="C1" t="str"><f>IF(A1&gt;20,"big","small")</f><v>small</v></c>)"
                          R"(<c r="D1" t="b"><f>A1&gt;15</f><v>0</v></c>)"
                          R"(<c r="E1"><f>1/(A1-25.4)</f><v>-0.0649350649350649</v></c>)"
                          R"(<c r="F1"><f>1+1</f><v>2</v></c></row>)";

class FormulaResultsTest : public ::testing::Test {
  protected:
    Workbook& open(const WorkbookBuilder& builder, FormulaCalculator* calculator) {
        application.reset(); // its workbook holds the file, which Windows would not replace
        builder.writeTo(path);
        application = makeOoxmlApplication(numfmt::NumberLocale::usEnglish(), calculator);
        return application->open(path);
    }
    std::string sheetXml() const { return readPart(path, "xl/worksheets/sheet1.xml").value(); }
    std::string workbookXml() const { return readPart(path, "xl/workbook.xml").value(); }

    TemporaryFolder folder;
    std::filesystem::path path = folder / "book.xlsx";
    std::unique_ptr<Application> application;
};

TEST_F(FormulaResultsTest, ChangedResultsAreStoredAndEverythingElseStays) {
    FixedCalculator calculator({{"Lengths",
                                 {{{1, 2}, number(50.8)},
                                  {{1, 3}, {CellKind::Text, 0, "big"}},
                                  {{1, 4}, number(1)}, // a boolean, as LibreOffice hands it back
                                  {{1, 5}, {CellKind::Error, 0, "#DIV/0!"}},
                                  {{1, 6}, number(2.0000000000000004)}}}});
    Workbook& book = open(WorkbookBuilder().sheet({"Lengths", kFormulaRow}), &calculator);
    const std::string before = sheetXml();
    const std::string workbookBefore = workbookXml();
    book.worksheet(0).setValue({1, 1}, 25.4);
    book.save();

    // The calculator saw the converted package, in a file of its own.
    ASSERT_EQ(calculator.seen.size(), 1u);
    EXPECT_NE(calculator.seen[0], path);
    EXPECT_NE(calculator.sheetsSeen[0].find(R"(<c r="A1"><v>25.4</v></c>)"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(calculator.seen[0]));

    std::string expected = before;
    const auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace(R"(<c r="A1"><v>10</v></c>)", R"(<c r="A1"><v>25.4</v></c>)");
    replace(R"(<f>A1*2</f><v>20</v>)", R"(<f>A1*2</f><v>50.8</v>)");
    replace(R"(<v>small</v>)", R"(<v>big</v>)");
    replace(R"(<f>A1&gt;15</f><v>0</v>)", R"(<f>A1&gt;15</f><v>1</v>)");
    // A result of another type changes the cell's type; F1's result is the same number.
    replace(R"(<c r="E1"><f>1/(A1-25.4)</f><v>-0.0649350649350649</v></c>)",
            R"(<c r="E1" t="e"><f>1/(A1-25.4)</f><v>#DIV/0!</v></c>)");
    EXPECT_EQ(sheetXml(), expected);

    const std::string workbook = workbookXml();
    EXPECT_NE(workbook.find(R"(<calcPr fullCalcOnLoad="1"/></workbook>)"), std::string::npos)
        << workbook;
    EXPECT_EQ(workbook.substr(0, workbookBefore.size() - 11),
              workbookBefore.substr(0, workbookBefore.size() - 11));
    EXPECT_TRUE(book.warnings().empty());

    // Read back, the results are what the cells show.
    auto reader = makeOoxmlApplication(numfmt::NumberLocale::usEnglish());
    Worksheet& sheet = reader->open(path).worksheet(0);
    EXPECT_EQ(sheet.text({1, 2}), "50.8");
    EXPECT_EQ(sheet.text({1, 3}), "big");
    EXPECT_EQ(sheet.text({1, 4}), "TRUE");
    EXPECT_EQ(sheet.text({1, 5}), "#DIV/0!");
}

TEST_F(FormulaResultsTest, WithoutACalculatorTheRunIsWarnedAndTheFileAsksForRecalculation) {
    FailingCalculator calculator;
    Workbook& book = open(WorkbookBuilder().sheet({"Lengths", kFormulaRow}), &calculator);
    book.worksheet(0).setValue({1, 1}, 25.4);
    book.save();
    const auto warnings = book.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("5 formula results could not be refreshed"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("LibreOffice is not installed"), std::string::npos);
    EXPECT_NE(sheetXml().find(R"(<f>A1*2</f><v>20</v>)"), std::string::npos);
    EXPECT_NE(workbookXml().find(R"(fullCalcOnLoad="1")"), std::string::npos);
}

TEST_F(FormulaResultsTest, WorkbookWithoutFormulasNeverAsksTheCalculator) {
    FixedCalculator calculator({});
    Workbook& book =
        open(WorkbookBuilder().sheet({"Lengths", R"(<row r="1"><c r="A1"><v>10</v></c></row>)"}),
             &calculator);
    const std::string workbookBefore = workbookXml();
    book.worksheet(0).setValue({1, 1}, 25.4);
    book.save();
    EXPECT_TRUE(calculator.seen.empty());
    EXPECT_EQ(workbookXml(), workbookBefore);
}

// xlsxwriter's workbooks ask for recalculation on open already: their workbook part is
// copied as it was stored, like every entry the conversion does not change.
TEST_F(FormulaResultsTest, WorkbookThatAsksForRecalculationAlreadyKeepsItsPart) {
    FixedCalculator calculator({{"Lengths", {{{1, 2}, number(50.8)}}}});
    WorkbookBuilder builder;
    builder.sheet({"Lengths", kFormulaRow})
        .part("xl/workbook.xml",
              std::string(R"(<workbook xmlns=")") + testing::kMainNamespace +
                  R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/)"
                  R"(relationships"><sheets><sheet name="Lengths" sheetId="1" r:id="rId1"/>)"
                  R"(</sheets><calcPr calcId="124519" fullCalcOnLoad="1"/></workbook>)");
    Workbook& book = open(builder, &calculator);
    const auto before = testing::rawEntry(path, "xl/workbook.xml");
    book.worksheet(0).setValue({1, 1}, 25.4);
    book.save();
    const auto after = testing::rawEntry(path, "xl/workbook.xml");
    EXPECT_EQ(after.compressedBytes, before.compressedBytes);
    EXPECT_EQ(after.crc, before.crc);
    EXPECT_NE(sheetXml().find(R"(<f>A1*2</f><v>50.8</v>)"), std::string::npos) << sheetXml();
}

TEST_F(FormulaResultsTest, FormulasSavedWithoutResultsAreComputedBeforeTheyAreRead) {
    const char* row = R"(<row r="1"><c r="A1"><v>10</v></c><c r="B1"><f>A1*2</f></c>)"
                      R"(<c r="C1"><f>A1*3</f><v></v></c></row>)";
    FixedCalculator calculator({{"Lengths", {{{1, 2}, number(20)}, {{1, 3}, number(30)}}}});
    Worksheet& sheet = open(WorkbookBuilder().sheet({"Lengths", row}), &calculator).worksheet(0);
    EXPECT_EQ(sheet.text({1, 2}), "20");
    EXPECT_EQ(sheet.text({1, 3}), "30");
    EXPECT_EQ(sheet.unknownTextReason({1, 2}), "");

    FailingCalculator failing;
    Workbook& unknown = open(WorkbookBuilder().sheet({"Lengths", row}), &failing);
    EXPECT_EQ(unknown.worksheet(0).text({1, 2}), "");
    EXPECT_NE(unknown.worksheet(0).unknownTextReason({1, 2}), "");
    EXPECT_EQ(unknown.worksheet(0).unknownTextReason({1, 1}), "");
    ASSERT_EQ(unknown.warnings().size(), 1u);
    EXPECT_NE(unknown.warnings()[0].find("2 formulas were saved without a result"),
              std::string::npos)
        << unknown.warnings()[0];
}

TEST_F(FormulaResultsTest, DateAndTimeFormatsAreReported) {
    // Styles 0 General, 1 percent, 2 m/d/yyyy (see the builder).
    Worksheet& sheet =
        open(WorkbookBuilder().sheet({"Dates", R"(<row r="1"><c r="A1" s="2"><v>45000</v></c>)"
                                               R"(<c r="B1" s="1"><v>0.5</v></c>)"
                                               R"(<c r="C1"><v>7</v></c></row>)"}),
             nullptr)
            .worksheet(0);
    EXPECT_TRUE(sheet.showsDateOrTime({1, 1}));
    EXPECT_FALSE(sheet.showsDateOrTime({1, 2}));
    EXPECT_FALSE(sheet.showsDateOrTime({1, 3}));
    EXPECT_FALSE(sheet.showsDateOrTime({5, 5}));
}

TEST(FullCalcOnLoad, IsSetWhereverTheCalculationPropertiesAre) {
    const std::string open = R"(<workbook xmlns="m"><sheets/>)";
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {open + R"(<calcPr calcId="191029"/></workbook>)",
         open + R"(<calcPr calcId="191029" fullCalcOnLoad="1"/></workbook>)"},
        {open + R"(<calcPr fullCalcOnLoad="0" calcId="1"></calcPr></workbook>)",
         open + R"(<calcPr fullCalcOnLoad="1" calcId="1"></calcPr></workbook>)"},
        {open + R"(<calcPr  fullCalcOnLoad = 'false'/></workbook>)",
         open + R"(<calcPr  fullCalcOnLoad = '1'/></workbook>)"},
        {open + R"(<definedNames/><extLst/></workbook>)",
         open + R"(<definedNames/><calcPr fullCalcOnLoad="1"/><extLst/></workbook>)"},
        {open + "</workbook>", open + R"(<calcPr fullCalcOnLoad="1"/></workbook>)"},
        {R"(<?xml version="1.0"?><x:workbook xmlns:x="m"><x:sheets/><x:oleSize ref="A1"/></x:workbook>)",
         R"(<?xml version="1.0"?><x:workbook xmlns:x="m"><x:sheets/><x:calcPr fullCalcOnLoad="1"/><x:oleSize ref="A1"/></x:workbook>)"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(withFullCalcOnLoad(test.before, "xl/workbook.xml"), test.after) << test.before;
}

} // namespace
} // namespace brindlemark::spreadsheet::ooxml
