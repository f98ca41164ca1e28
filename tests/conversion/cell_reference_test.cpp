/*
 * Checks the conversion between column letters and numbers, the parsing and formatting of plain
 * and dollar-marked ranges, and sheet-qualified references with quoted names.
 */
#include "spreadsheet/cell_reference.h"

#include <gtest/gtest.h>

namespace brindlemark::spreadsheet {
namespace {

TEST(CellReference, ColumnLettersBothWays) {
    for (const auto& [letters, number] :
         {std::pair{"A", 1}, {"Z", 26}, {"AA", 27}, {"AZ", 52}, {"ZZ", 702}, {"XFD", 16384}}) {
        EXPECT_EQ(columnNumber(letters), number) << letters;
        EXPECT_EQ(columnLetters(number), letters);
    }
    EXPECT_FALSE(columnNumber("XFE"));
    EXPECT_FALSE(columnNumber(""));
    EXPECT_FALSE(columnNumber("A1"));
}

TEST(CellReference, ParsesAbsoluteAndRelativeRanges) {
    EXPECT_EQ(parseCellRange("$B$2:$D$5"), (CellRange{{2, 2}, {5, 4}}));
    // A range written bottom-right first comes back with the smaller row and column as its first
    // corner.
    EXPECT_EQ(parseCellRange("d5:b2"), (CellRange{{2, 2}, {5, 4}}));
    // A single cell parses as a one-cell range; row 1048576 is the last accepted, and 1048577 is
    // refused below.
    EXPECT_EQ(parseCellRange("XFD1048576"), (CellRange{{1048576, 16384}, {1048576, 16384}}));
    EXPECT_FALSE(parseCellRange("A0"));
    EXPECT_FALSE(parseCellRange("A1048577"));
    EXPECT_FALSE(parseCellRange("B2:"));
    EXPECT_FALSE(parseCellRange("2B"));
    EXPECT_EQ(formatAbsoluteRange({{2, 2}, {5, 4}}), "$B$2:$D$5");
    EXPECT_EQ(formatAbsoluteRange({{3, 1}, {3, 1}}), "$A$3");
    EXPECT_EQ(formatRange({{2, 2}, {5, 4}}), "B2:D5");
}

TEST(CellReference, SheetQualifiedReferences) {
    auto reference = parseSheetRangeReference("'My Sheet'!B2:D9");
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->sheetName, "My Sheet");
    EXPECT_EQ(reference->range, (CellRange{{2, 2}, {9, 4}}));
    // Doubled quotes inside a quoted sheet name read back as one quote.
    reference = parseSheetRangeReference("'It''s'!A1");
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->sheetName, "It's");
    reference = parseSheetRangeReference("Data!C3");
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->sheetName, "Data");
    reference = parseSheetRangeReference("B2:D9");
    ASSERT_TRUE(reference);
    EXPECT_FALSE(reference->sheetName);
    EXPECT_FALSE(parseSheetRangeReference("'Open!A1"));
    EXPECT_FALSE(parseSheetRangeReference("!A1"));
}

} // namespace
} // namespace brindlemark::spreadsheet
