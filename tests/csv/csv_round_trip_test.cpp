// Opening text tables through the automation interface, converting their numeric fields
// the way a scan does, saving and comparing the bytes on disk.

#include "file_access.h"
#include "scratch_folder.h"
#include "spreadsheet/csv/csv_application.h"
#include "spreadsheet/csv/csv_table.h"
#include "spreadsheet/numfmt/numeric_text.h"

#include <gtest/gtest.h>

namespace brindlemark::spreadsheet::csv {
namespace {

using brindlemark::testing::contentOf;
using brindlemark::testing::ScratchFolder;

// A decimal-comma locale shared by the tests below.
numfmt::NumberLocale decimalComma() {
    return {",", ".", "€"};
}

// Multiplies every numeric cell of the range by factor, reading the displayed text as a
// scan does.
void scale(Worksheet& sheet, const CellRange& range, double factor,
           const numfmt::NumberLocale& locale) {
    // Only stored cells are visited, and a cell changes only when its text reads as a number in
    // locale; its new value is that number times factor.
    sheet.forEachStoredCell(range, [&](CellAddress cell) {
        if (const auto number = numfmt::readNumericText(sheet.text(cell), locale))
            sheet.setValue(cell, *number * factor);
    });
}

// Opens path as a table, scales the active sheet's used range, saves, quits and returns the file's
// bytes for exact comparison.
std::string convertWholeTable(const std::filesystem::path& path, double factor,
                              const numfmt::NumberLocale& locale) {
    auto application = makeCsvApplication(locale);
    Workbook& book = application->open(path);
    Worksheet& sheet = book.activeSheet();
    scale(sheet, sheet.usedRange(), factor, locale);
    book.save();
    application->quit();
    return contentOf(path);
}

// Quoted fields keep their quotes, embedded newlines and doubled quotes; 2 becomes 5, the quoted
// "3" becomes a quoted "7.5", and "  spaced " and "10 cm" do not read as numbers.
TEST(CsvRoundTrip, QuotedFieldsWithDelimitersAndNewlinesStayByteForByte) {
    ScratchFolder folder;
    const std::string original = "name,length,note\n"
                                 "\"Smith, J.\",2,\"two\nlines, \"\"quoted\"\"\"\n"
                                 "  spaced ,\"3\",10 cm\n";
    const auto path = folder.file("lengths.csv", original);
    EXPECT_EQ(convertWholeTable(path, 2.5, numfmt::NumberLocale::usEnglish()),
              "name,length,note\n"
              "\"Smith, J.\",5,\"two\nlines, \"\"quoted\"\"\"\n"
              "  spaced ,\"7.5\",10 cm\n");
}

// The sheet takes the file name without its extension; row 2 has four fields, so the used range is
// A1:D3, and cells outside the table read as empty text.
TEST(CsvRoundTrip, CellsShowTheFieldTextAndSheetIsNamedAfterTheFile) {
    ScratchFolder folder;
    const auto path = folder.file("Run 7.csv", "a,\"b,c\"\n\"x\ny\",1.5,,\n3\n");
    auto application = makeCsvApplication(numfmt::NumberLocale::usEnglish());
    Workbook& book = application->open(path);
    Worksheet& sheet = book.worksheet(0);
    EXPECT_EQ(sheet.name(), "Run 7");
    EXPECT_EQ(book.worksheetCount(), 1u);
    EXPECT_EQ(sheet.usedRange(), (CellRange{{1, 1}, {3, 4}}));
    EXPECT_EQ(sheet.text({1, 2}), "b,c");
    EXPECT_EQ(sheet.text({2, 1}), "x\ny");
    EXPECT_EQ(sheet.text({9, 9}), "");
    EXPECT_EQ(sheet.value({2, 2}).kind, CellKind::Number);
    EXPECT_DOUBLE_EQ(sheet.value({2, 2}).number, 1.5);
    EXPECT_EQ(sheet.value({1, 1}).kind, CellKind::Text);
    EXPECT_EQ(sheet.value({1, 1}).text, "a");
    EXPECT_EQ(sheet.value({2, 3}).kind, CellKind::Empty);

    std::vector<CellAddress> visited;
    // Empty fields are not stored cells, so row 2 yields only A2 and B2, and opening alone leaves
    // the workbook unmodified.
    sheet.forEachStoredCell(sheet.usedRange(), [&](CellAddress cell) { visited.push_back(cell); });
    const std::vector<CellAddress> expected = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}};
    EXPECT_EQ(visited, expected);
    EXPECT_FALSE(book.modified());
}

// The BOM and CRLF endings survive a save while 1 and 4 inches become 2.54 and 10.16.
TEST(CsvRoundTrip, BomAndCrLfAreKept) {
    ScratchFolder folder;
    const auto path =
        folder.file("bom.csv", "\xEF\xBB\xBFinch,label\r\n1,\xC3\xA9t\xC3\xA9\r\n4,x\r\n");
    EXPECT_EQ(convertWholeTable(path, 2.54, numfmt::NumberLocale::usEnglish()),
              "\xEF\xBB\xBFinch,label\r\n2.54,\xC3\xA9t\xC3\xA9\r\n10.16,x\r\n");
}

// Under the decimal comma the quoted "1.000,5" reads with its group separator as 1000.5 and is
// written back quoted as 2001, without grouping; the other numbers double.
TEST(CsvRoundTrip, DecimalCommaLocaleWithSemicolonDelimiter) {
    ScratchFolder folder;
    const auto path =
        folder.file("eu.csv", "Wert;Einheit;Anzahl\r\n1,5;cm;2\r\n\"1.000,5\";m;x\r\n");
    EXPECT_EQ(convertWholeTable(path, 2, decimalComma()),
              "Wert;Einheit;Anzahl\r\n3;cm;4\r\n\"2001\";m;x\r\n");

    const auto halves = folder.file("halves.csv", "0,25;a\n");
    EXPECT_EQ(convertWholeTable(halves, 3, decimalComma()), "0,75;a\n");
}

// In a comma table a decimal comma must be quoted: 2 * 1.25 = 2.5 turns the bare 2 into "2,5", and
// 1.5 * 1.25 gives "1,875".
TEST(CsvRoundTrip, DecimalCommaNumberIsQuotedInACommaTable) {
    ScratchFolder folder;
    const auto path = folder.file("comma.csv", "label,value\nwidth,2\nheight,\"1,5\"\n");
    EXPECT_EQ(convertWholeTable(path, 1.25, decimalComma()),
              "label,value\nwidth,\"2,5\"\nheight,\"1,875\"\n");
}

// Single-byte text shows as UTF-8 in the cells, and saving encodes it back to the original bytes,
// so only the changed number differs on disk.
TEST(CsvRoundTrip, Latin1BytesAreWrittenBackUnchanged) {
    ScratchFolder folder;
    const std::string original = "Stra\xDF"
                                 "e;L\xE4nge\n\x80 Preis;12\n";
    const auto path = folder.file("latin.txt", original);
    auto application = makeCsvApplication(numfmt::NumberLocale::usEnglish());
    Workbook& book = application->open(path);
    EXPECT_EQ(book.activeSheet().text({1, 1}), "Stra\xC3\x9F"
                                               "e");
    EXPECT_EQ(book.activeSheet().text({2, 1}), "\xE2\x82\xAC Preis");
    book.activeSheet().setValue({2, 2}, 24);
    book.save();
    EXPECT_EQ(contentOf(path), "Stra\xDF"
                               "e;L\xE4nge\n\x80 Preis;24\n");
}

// A tab table without a final line break is written back still without one.
TEST(CsvRoundTrip, TabSeparatedWithoutFinalLineBreak) {
    ScratchFolder folder;
    const auto path = folder.file("t.tsv", "1\t2.5\n3\tcm");
    EXPECT_EQ(convertWholeTable(path, 10, numfmt::NumberLocale::usEnglish()), "10\t25\n30\tcm");
}

// Setting C2 pads row 2 with an empty field, and setting B4 adds an empty row 3 and a row holding
// only B4; the used range grows to A1:C4, and saving clears the modified flag.
TEST(CsvRoundTrip, CellsPastTheStoredFieldsAreAdded) {
    ScratchFolder folder;
    const auto path = folder.file("short.csv", "1,2\n3\n");
    auto application = makeCsvApplication(numfmt::NumberLocale::usEnglish());
    Workbook& book = application->open(path);
    Worksheet& sheet = book.activeSheet();
    sheet.setValue({2, 3}, 7);
    sheet.setValue({4, 2}, 0.5);
    EXPECT_EQ(sheet.text({2, 3}), "7");
    EXPECT_EQ(sheet.usedRange(), (CellRange{{1, 1}, {4, 3}}));
    EXPECT_TRUE(book.modified());
    book.save();
    EXPECT_FALSE(book.modified());
    EXPECT_EQ(contentOf(path), "1,2\n3,,7\n\n,0.5\n");
}

TEST(CsvRoundTrip, WrittenNumbersNeverChangeTheDelimiterTheTableIsReadWith) {
    // Decimal commas written unquoted would outnumber the pipes or the ragged semicolons.
    ScratchFolder folder;
    // For each table the delimiter found in the saved bytes must match the original's, and on
    // reopening each field must read scaled by 2.54 or keep its text.
    for (const std::string original : {"a|1\nb|2\n", "1;2;3\n4\n"}) {
        const auto path = folder.file("table.csv", original);
        const std::string saved = convertWholeTable(path, 2.54, decimalComma());
        EXPECT_EQ(CsvTable::parse(saved, ',').layout().delimiter,
                  CsvTable::parse(original, ',').layout().delimiter)
            << saved;
        auto application = makeCsvApplication(decimalComma());
        Worksheet& sheet = application->open(path).activeSheet();
        const auto before = CsvTable::parse(original, ',');
        for (std::size_t r = 0; r < before.records().size(); ++r) {
            for (std::size_t c = 0; c < before.records()[r].fields.size(); ++c) {
                const CellAddress cell{static_cast<std::int32_t>(r + 1),
                                       static_cast<std::int32_t>(c + 1)};
                const std::string& text = before.records()[r].fields[c].text;
                const auto number = numfmt::readNumericText(text, decimalComma());
                if (number)
                    EXPECT_DOUBLE_EQ(sheet.value(cell).number, *number * 2.54) << saved;
                else
                    EXPECT_EQ(sheet.text(cell), text) << saved;
            }
        }
    }
    const auto pipes = folder.file("pipes.csv", "a|1\nb|2\n");
    EXPECT_EQ(convertWholeTable(pipes, 2.54, decimalComma()), "a|\"2,54\"\nb|\"5,08\"\n");
}

TEST(CsvRoundTrip, SaveRefusesNewCellsThatWouldChangeTheDelimiter) {
    // The stray quote hides what follows it from the delimiter count: the added row's
    // quoted "42,5" would then count as a comma outside quotes.
    ScratchFolder folder;
    const std::string original = "1;\n,\"";
    const auto path = folder.file("stray.csv", original);
    {
        auto application = makeCsvApplication(decimalComma());
        Workbook& book = application->open(path);
        book.activeSheet().setValue({1, 1}, 3.54);
        book.activeSheet().setValue({3, 2}, 42.5);
        // With the added C3 the save is refused with a message saying the file is unchanged; the
        // file keeps its bytes and the workbook stays modified.
        try {
            book.save();
            FAIL() << "saved " << contentOf(path);
        } catch (const AutomationError& error) {
            EXPECT_NE(std::string(error.what()).find("unchanged"), std::string::npos);
        }
        EXPECT_TRUE(book.modified());
        EXPECT_EQ(contentOf(path), original);
    }
    // The stored cell alone is written, quoted so that the table keeps its delimiter.
    EXPECT_EQ(convertWholeTable(path, 3.54, decimalComma()), "\"3,54\";\n,\"");
    // Reopened, A1 holds 3.54 and the line with the stray quote still reads as one field in A2.
    auto application = makeCsvApplication(decimalComma());
    Worksheet& sheet = application->open(path).activeSheet();
    EXPECT_EQ(sheet.value({1, 1}).number, 3.54);
    EXPECT_EQ(sheet.text({2, 1}), ",\"");
}

TEST(CsvRoundTrip, SaveChecksTheDelimiterAsTheNextOpenFindsIt) {
    // The only tabs outside quotes sit in a quoted field the file never closes. Written back
    // closed, that field hides them, and the next open falls back to the delimiter of the
    // file's extension: for .csv a comma, which would make the table one column.
    ScratchFolder folder;
    const std::string original = "a\"b\t\"3\t\t";
    // The .csv copy refuses to save and keeps its bytes; the .tsv copy saves, and on reopening B1
    // holds 6 and A1 still reads a"b.
    for (const std::string name : {"open.csv", "open.tsv"}) {
        const auto path = folder.file(name, original);
        auto application = makeCsvApplication(numfmt::NumberLocale::usEnglish());
        Workbook& book = application->open(path);
        Worksheet& sheet = book.activeSheet();
        ASSERT_EQ(sheet.value({1, 2}).number, 3) << name;
        sheet.setValue({1, 2}, 6);
        if (name == "open.csv") {
            EXPECT_THROW(book.save(), AutomationError);
            EXPECT_EQ(contentOf(path), original);
            continue;
        }
        book.save();
        auto reread = makeCsvApplication(numfmt::NumberLocale::usEnglish());
        Worksheet& saved = reread->open(path).activeSheet();
        EXPECT_EQ(saved.value({1, 2}).number, 6) << contentOf(path);
        EXPECT_EQ(saved.text({1, 1}), "a\"b");
    }
}

TEST(CsvRoundTrip, NothingIsAddedAfterAQuoteTheFileNeverCloses) {
    // Added fields would land inside the open quoted field and read back as its text.
    ScratchFolder folder;
    const std::string original = "1,2\n\"open,3\n4";
    const auto path = folder.file("open.csv", original);
    auto application = makeCsvApplication(numfmt::NumberLocale::usEnglish());
    Workbook& book = application->open(path);
    Worksheet& sheet = book.activeSheet();
    EXPECT_EQ(sheet.text({2, 1}), "open,3\n4");
    // Both a new row after the open field and a new field on its row are refused with a message
    // about the never-closed quote, and the refusals leave the workbook unmodified.
    for (const CellAddress cell : {CellAddress{3, 1}, CellAddress{2, 2}}) {
        try {
            sheet.setValue(cell, 7);
            FAIL() << "wrote " << formatCellAddress(cell);
        } catch (const AutomationError& error) {
            EXPECT_NE(std::string(error.what()).find("never closed"), std::string::npos);
        }
    }
    EXPECT_FALSE(book.modified());
    sheet.setValue({1, 3}, 5); // rows before the open field still take new fields
    sheet.setValue({1, 1}, 10);
    book.save();
    application->quit();

    // After the save the open field reads back unchanged and the used range covers A1:C2.
    auto reread = makeCsvApplication(numfmt::NumberLocale::usEnglish());
    Worksheet& saved = reread->open(path).activeSheet();
    EXPECT_EQ(saved.value({1, 1}).number, 10);
    EXPECT_EQ(saved.value({1, 3}).number, 5);
    EXPECT_EQ(saved.text({2, 1}), "open,3\n4");
    EXPECT_EQ(saved.usedRange(), (CellRange{{1, 1}, {2, 3}}));
}

// A lock file beside the table blocks open with an error naming the file and the lock; once it is
// gone the open succeeds, but a lock file of the other naming form appearing before save makes the
// save throw, leaving the bytes and the modified flag as they were.
TEST(CsvRoundTrip, LockFileBlocksOpeningAndSaving) {
    ScratchFolder folder;
    const auto path = folder.file("busy.csv", "1,2\n");
    folder.file(".~lock.busy.csv#", "someone");
    auto application = makeCsvApplication(numfmt::NumberLocale::usEnglish());
    try {
        application->open(path);
        FAIL() << "opened a locked table";
    } catch (const AutomationError& error) {
        EXPECT_NE(std::string(error.what()).find("busy.csv"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("lock"), std::string::npos);
    }

    std::filesystem::remove(folder.path() / ".~lock.busy.csv#");
    Workbook& book = application->open(path);
    book.activeSheet().setValue({1, 1}, 5);
    folder.file("~$busy.csv", "someone else");
    EXPECT_THROW(book.save(), AutomationError);
    EXPECT_EQ(contentOf(path), "1,2\n");
    EXPECT_TRUE(book.modified());
}

TEST(CsvRoundTrip, FailedSaveLeavesTheFileAndNoTemporaryBehind) {
    ScratchFolder folder;
    const auto path = folder.file("ro.csv", "1\n");
    auto application = makeCsvApplication(numfmt::NumberLocale::usEnglish());
    Workbook& book = application->open(path);
    book.activeSheet().setValue({1, 1}, 2);
    if (!brindlemark::testing::folderPermissionsBind())
        GTEST_SKIP() << "folder permissions do not stop this process from writing";
    // Only read and search rights remain, so the save cannot create a file in the folder; full
    // rights come back right after so the folder can be listed and removed.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_exec);
    EXPECT_THROW(book.save(), AutomationError);
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(contentOf(path), "1\n");
    // The folder still holds only the table, so the failed save left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(CsvRoundTrip, SaveThatCannotReplaceTheFileLeavesNoTemporaryBehind) {
    ScratchFolder folder;
    const auto path = folder.file("moved.csv", "1\n");
    auto application = makeCsvApplication(numfmt::NumberLocale::usEnglish());
    Workbook& book = application->open(path);
    book.activeSheet().setValue({1, 1}, 2);
    // Something else now sits where the table was; the rename over it must fail.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    folder.file("moved.csv/keep", "x");
    // Returns the error text, or "(saved)" when save does not throw, so the check below shows
    // which happened.
    const std::string message = [&] {
        try {
            book.save();
        } catch (const AutomationError& error) {
            return std::string(error.what());
        }
        return std::string("(saved)");
    }();
    EXPECT_NE(message.find("moved.csv"), std::string::npos) << message;
    // The directory and its file are untouched, and the folder holds only that directory.
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(contentOf(path / "keep"), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Opening a file that does not exist throws an AutomationError whose message names it.
TEST(CsvRoundTrip, MissingFileIsNamedInTheError) {
    ScratchFolder folder;
    auto application = makeCsvApplication(numfmt::NumberLocale::usEnglish());
    try {
        application->open(folder.path() / "gone.csv");
        FAIL();
    } catch (const AutomationError& error) {
        EXPECT_NE(std::string(error.what()).find("gone.csv"), std::string::npos);
    }
}

} // namespace
} // namespace brindlemark::spreadsheet::csv
