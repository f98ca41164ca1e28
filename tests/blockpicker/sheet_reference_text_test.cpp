/*
 * Checks that a cell block is written as an absolute reference, with the sheet name in front when
 * one is given, and that awkward sheet names come back unchanged through the parser.
 */
#include "app/blockpicker/sheet_reference_text.h"

#include <gtest/gtest.h>

namespace brindlemark::app {
namespace {

using spreadsheet::CellRange;

TEST(BlockReferenceText, SheetNamesAreQuotedOnlyWhenNeededAndReadBack) {
    // Each pair is row then column: row 2, column 2 gives B2, and row 5, column 4 gives D5.
    const CellRange block{{2, 2}, {5, 4}};
    EXPECT_EQ(formatBlockReference(block), "$B$2:$D$5");
    EXPECT_EQ(formatBlockReference(block, "Sheet2"), "Sheet2!$B$2:$D$5");
    for (const char* name : {"My Sheet", "It's", "2024", "a-b", "Übersicht"}) {
        const std::string text = formatBlockReference(block, name);
        const auto parsed = spreadsheet::parseSheetRangeReference(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->sheetName, std::optional<std::string>(name)) << text;
        EXPECT_EQ(parsed->range, block) << text;
    }
    EXPECT_EQ(quotedSheetName("It's"), "'It''s'");
}

} // namespace
} // namespace brindlemark::app
