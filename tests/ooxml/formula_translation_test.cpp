// Moving formulas between cells, as needed when a shared formula gets a new master cell.

#include "spreadsheet/ooxml/formula_translation.h"

#include <gtest/gtest.h>

namespace brindlemark::spreadsheet::ooxml {
namespace {

TEST(FormulaTranslation, ShiftsRelativePartsAndKeepsAbsoluteOnes) {
    EXPECT_EQ(translateFormula("A1+B2", 1, 0), "A2+B3");
    EXPECT_EQ(translateFormula("$A1+A$1+$A$1", 2, 3), "$A3+D$1+$A$1");
    EXPECT_EQ(translateFormula("SUM(A1:B2)*2", 0, 1), "SUM(B1:C2)*2");
    EXPECT_EQ(translateFormula("SUM(A:A)+SUM($3:4)", 1, 1), "SUM(B:B)+SUM($3:5)");
    EXPECT_EQ(translateFormula("Z1+AA1", 0, 1), "AA1+AB1");
}

TEST(FormulaTranslation, LeavesTextNamesAndFunctionsAlone) {
    EXPECT_EQ(translateFormula(R"(A1&"B1 ""C1""")", 1, 0), R"(A2&"B1 ""C1""")");
    EXPECT_EQ(translateFormula("LOG10(A1)+ATAN2(B1,C1)", 1, 0), "LOG10(A2)+ATAN2(B2,C2)");
    EXPECT_EQ(translateFormula("Sheet2!A1+'My Sheet'!B1+'It''s A1'!C1", 1, 0),
              "Sheet2!A2+'My Sheet'!B2+'It''s A1'!C2");
    EXPECT_EQ(translateFormula("Table1[Col A1]+TaxRate2023+1E5+#N/A", 1, 0),
              "Table1[Col A1]+TaxRate2023+1E5+#N/A");
    EXPECT_EQ(translateFormula("_xlfn.STDEV.S(A1:A9)", 1, 0), "_xlfn.STDEV.S(A2:A10)");
}

TEST(FormulaTranslation, ReferencesPushedOffTheSheetBecomeRefErrors) {
    EXPECT_EQ(translateFormula("A1048576+1", 1, 0), "#REF!+1");
    EXPECT_EQ(translateFormula("SUM(XFD1:XFD2)", 0, 1), "SUM(#REF!)");
}

} // namespace
} // namespace brindlemark::spreadsheet::ooxml
