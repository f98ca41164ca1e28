// Formulas after a conversion, in every engine: those that depend on converted cells store
// the results a spreadsheet computes from the new values, formulas saved without results
// are computed before the scan, and dates never convert whatever their text looks like.
// The workbooks are made by the real office and read back by it without recalculation,
// so what is checked is what the files store.

#include "conversion/conversion_table.h"
#include "conversion/file_conversion.h"
#include "office_files.h"
#include "scratch_folder.h"
#include "spreadsheet/engine_set.h"

#include <gtest/gtest.h>

namespace brindlemark::spreadsheet {
namespace {

using brindlemark::testing::cellOf;
using brindlemark::testing::ScratchFolder;
using Values = std::map<std::string, std::vector<std::vector<std::string>>>;

double numberOf(const Values& values, const std::string& sheet, int row, int column) {
    return std::stod(cellOf(values, sheet, row, column));
}

// The same workbook as .xlsx (built-in engine), .xls and .ods (LibreOffice engine).
class FormulaRecalculation : public ::testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        folder_ = std::make_unique<ScratchFolder>();
        const auto source = folder_->file("formulas.fods", testing::formulaFlatSpreadsheet());
        for (const char* format : {"xls", "ods", "xlsx"})
            testing::convertWithOffice(source, format, folder_->path() / "made", folder_->path());
        engines_ = std::make_unique<EngineSet>(numfmt::NumberLocale::usEnglish());
    }
    static void TearDownTestSuite() {
        engines_.reset();
        folder_.reset();
    }

    static std::filesystem::path copyOfSample(const std::string& name) {
        const auto copy = folder_->path() / (name + "." + GetParam());
        std::filesystem::copy_file(folder_->path() / "made" / ("formulas." + GetParam()), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        return copy;
    }

    static conversion::FileOutcome convert(const std::filesystem::path& path,
                                           conversion::Scope scope,
                                           std::optional<SheetRangeReference> block = {}) {
        conversion::FileJob job;
        job.scope = scope;
        job.scan.position = conversion::conversionPosition("Inch To Centimeter");
        job.scan.locale = numfmt::NumberLocale::usEnglish();
        conversion::FileEvents events;
        events.chooseBlock = [&](Workbook&) { return block; };
        return conversion::convertFile(
            [](const std::filesystem::path& file) { return engines_->applicationFor(file); }, path,
            job, events);
    }

    // The office reads the comparison in D1 of an .xls as the number 0 or 1, not as FALSE
    // or TRUE, and shows it so: there it is one more numeric cell.
    static bool booleansAreNumbers() { return GetParam() == "xls"; }

    static inline std::unique_ptr<ScratchFolder> folder_;
    static inline std::unique_ptr<EngineSet> engines_;
};

TEST_P(FormulaRecalculation, FormulasOutsideTheScopeFollowTheConvertedCells) {
    const auto path = copyOfSample("block");
    const auto outcome =
        convert(path, conversion::Scope::Block, SheetRangeReference{"Lengths", {{1, 1}, {4, 1}}});
    EXPECT_EQ(outcome.scan.cellsConverted, 4);
    EXPECT_TRUE(outcome.warnings.empty());

    const Values after = testing::storedValues(path, folder_->path());
    EXPECT_NEAR(numberOf(after, "Lengths", 1, 1), 25.4, 1e-12);
    EXPECT_NEAR(numberOf(after, "Lengths", 1, 2), 50.8, 1e-12);
    EXPECT_EQ(cellOf(after, "Lengths", 1, 3), "big");
    EXPECT_EQ(cellOf(after, "Lengths", 1, 4), booleansAreNumbers() ? "1" : "TRUE");
    EXPECT_NEAR(numberOf(after, "Lengths", 5, 1), 254, 1e-12);
    EXPECT_NEAR(numberOf(after, "Other", 1, 1), 127, 1e-12);
}

TEST_P(FormulaRecalculation, EachNumberIsConvertedOnceAndDatesNever) {
    const auto path = copyOfSample("workbook");
    const Values before = testing::storedValues(path, folder_->path());
    const auto outcome = convert(path, conversion::Scope::Workbook);
    // A1:A4, B1 and A5 on "Lengths", A1 on "Other"; the date shown as "2023" is left alone.
    EXPECT_EQ(outcome.scan.cellsConverted, booleansAreNumbers() ? 8 : 7);

    const Values after = testing::storedValues(path, folder_->path());
    EXPECT_EQ(cellOf(after, "Lengths", 1, 5), cellOf(before, "Lengths", 1, 5));
    // Formula cells that show numbers become the converted numbers they showed, not a
    // conversion of an already converted result.
    EXPECT_NEAR(numberOf(after, "Lengths", 1, 2), 20 * 2.54, 1e-12);
    EXPECT_NEAR(numberOf(after, "Lengths", 5, 1), 100 * 2.54, 1e-12);
    EXPECT_NEAR(numberOf(after, "Other", 1, 1), 50 * 2.54, 1e-12);
    EXPECT_EQ(cellOf(after, "Lengths", 1, 3), "big");
}

INSTANTIATE_TEST_SUITE_P(Engines, FormulaRecalculation, ::testing::Values("xlsx", "xls", "ods"));

// Generators often save formulas without results (openpyxl leaves <v> empty, others leave
// it out): the spreadsheet shows their computed values, and so does the scan.
TEST(FormulasWithoutResults, AreComputedBeforeTheScan) {
    ScratchFolder folder;
    const auto path = folder.file(
        "generated.xlsx", testing::contentOf(testing::convertWithOffice(
                              folder.file("formulas.fods", testing::formulaFlatSpreadsheet()),
                              "xlsx", folder.path() / "made", folder.path())));
    // Drop every stored result of the office's file, as such a generator would write it.
    const std::string stripped = folder.path() / "stripped";
    ASSERT_EQ(std::system(("mkdir -p " + stripped + " && cd " + stripped + " && unzip -q " +
                           path.string() +
                           " && sed -i -E 's#(</f>)<v>[^<]*</v>#\\1#g' xl/worksheets/*.xml"
                           " && rm " +
                           path.string() + " && zip -q -r " + path.string() + " .")
                              .c_str()),
              0);

    EngineSet engines(numfmt::NumberLocale::usEnglish());
    conversion::FileJob job;
    job.scope = conversion::Scope::Workbook;
    job.scan.position = conversion::conversionPosition("Inch To Centimeter");
    job.scan.dryRun = true;
    std::map<std::string, std::string> shown;
    job.scan.observer = [&](const conversion::CellVisit& visit) {
        shown[visit.sheet.name() + "!" + formatCellAddress(visit.cell)] = visit.text;
    };
    const auto outcome = conversion::convertFile(
        [&](const std::filesystem::path& file) { return engines.applicationFor(file); }, path, job);
    EXPECT_EQ(outcome.scan.cellsConverted, 7);
    EXPECT_EQ(shown["Lengths!B1"], "20");
    EXPECT_EQ(shown["Lengths!C1"], "small");
    EXPECT_EQ(shown["Lengths!D1"], "FALSE");
    EXPECT_EQ(shown["Lengths!A5"], "100");
    EXPECT_EQ(shown["Other!A1"], "50");
}

} // namespace
} // namespace brindlemark::spreadsheet
