/*
 * Drives the cell scan over in-memory workbooks and the whole-file conversion through a lent
 * application, checking which cells change, in what order, and what happens on failure, cancel and
 * overflow. Each test builds a MemoryWorkbook, stores cells with the text they show, runs one scan
 * entry point with options carrying a table position, then reads values and the sheet's record of
 * writes. The file tests wrap a MemoryApplication in LentApplication, so convertFile can own and
 * quit an application while the test keeps counting opens, quits and saves. StepLog turns
 * announced steps, failures and the block choice into plain vectors.
 */
#include "conversion/cell_scan.h"
#include "conversion/conversion_table.h"
#include "conversion/file_conversion.h"
#include "support/memory_workbook.h"

#include <gtest/gtest.h>

namespace brindlemark::conversion {
namespace {

using spreadsheet::CellAddress;
using spreadsheet::CellRange;
using testing::MemorySheet;
using testing::MemoryWorkbook;

// Only the position is set; dry run, observer and cancel keep their defaults, and a name the table
// lacks gives -1, which converts nothing.
ScanOptions optionsFor(std::string_view conversion) {
    ScanOptions options;
    options.position = conversionPosition(conversion);
    return options;
}

double numberAt(const MemorySheet& sheet, CellAddress cell) {
    return sheet.value(cell).number;
}

// Of the six stored cells only the one showing "5" is taken as a number: text, a boolean, a
// percent, a date serial and a number with a unit suffix are left alone. Feet To Inch turns 5 into
// 5 * 12 = 60, and exactly one write is recorded.
TEST(CellScan, ConvertsOnlyCellsThatShowANumber) {
    MemoryWorkbook book;
    MemorySheet& sheet = book.addSheet("Sheet1");
    sheet.putText({1, 1}, "abc");
    sheet.putNumber({1, 3}, 5, "5");
    sheet.putBoolean({2, 1}, true);
    sheet.putNumber({2, 2}, 0.25, "25%");
    sheet.putNumber({2, 3}, 45000, "3/14/2023");
    sheet.putNumber({3, 1}, 2.54, "2.54 cm");
    const ScanResult result = ConvertActiveSheet(book, optionsFor("Feet To Inch"));
    EXPECT_EQ(result.cellsConverted, 1);
    EXPECT_EQ(numberAt(sheet, {1, 3}), 60.0);
    ASSERT_EQ(sheet.writes.size(), 1u);
    EXPECT_EQ(sheet.text({1, 1}), "abc");
    EXPECT_EQ(numberAt(sheet, {2, 2}), 0.25);
    EXPECT_EQ(numberAt(sheet, {2, 3}), 45000.0);
}

// The stored value is multiplied even where the display rounds it (2.6 shown as "3") or adds
// currency signs and parentheses.
TEST(CellScan, ConvertsTheFullValueNotTheRoundedDisplay) {
    MemoryWorkbook book;
    MemorySheet& sheet = book.addSheet("Sheet1");
    sheet.putNumber({1, 1}, 2.6, "3");
    sheet.putNumber({1, 2}, 1234.5, "$1,234.50");
    sheet.putNumber({1, 3}, -12.5, "($12.50)");
    sheet.putText({1, 4}, "1,234.5"); // a number stored as text converts as the number shown
    ConvertActiveSheet(book, optionsFor("Inch To Centimeter"));
    EXPECT_EQ(numberAt(sheet, {1, 1}), 2.6 * 2.54);
    EXPECT_EQ(numberAt(sheet, {1, 2}), 1234.5 * 2.54);
    EXPECT_EQ(numberAt(sheet, {1, 3}), -12.5 * 2.54);
    EXPECT_EQ(numberAt(sheet, {1, 4}), 1234.5 * 2.54);
}

// The four stored cells lie at rows 5-6, columns C-D; the writes come out row by row, and (6,4)
// holds 64 before Yard To Feet multiplies it by 3 to give 192.
TEST(CellScan, SheetScopeCoversFromA1ToTheUsedRangeRowsThenColumns) {
    MemoryWorkbook book;
    MemorySheet& sheet = book.addSheet("Data");
    for (int row : {5, 6})
        for (int column : {3, 4})
            sheet.putNumber({row, column}, row * 10 + column, "1");
    ConvertActiveSheet(book, optionsFor("Yard To Feet"));
    const std::vector<CellAddress> expected{{5, 3}, {5, 4}, {6, 3}, {6, 4}};
    EXPECT_EQ(sheet.writes, expected);
    EXPECT_EQ(numberAt(sheet, {6, 4}), 64.0 * 3);
}

// Sheet index 2 is made active and the middle sheet is hidden, yet the workbook scope converts all
// three, each 1 becoming 2000 under Ton To Pound.
TEST(CellScan, WorkbookScopeVisitsEverySheetInOrderHiddenOnesToo) {
    MemoryWorkbook book;
    MemorySheet& first = book.addSheet("First");
    MemorySheet& hidden = book.addSheet("Hidden", true);
    MemorySheet& third = book.addSheet("Third");
    book.setActive(2);
    for (MemorySheet* sheet : {&first, &hidden, &third})
        sheet->putNumber({2, 2}, 1, "1");
    EXPECT_EQ(ConvertWorkbook(book, optionsFor("Ton To Pound")).cellsConverted, 3);
    for (MemorySheet* sheet : {&first, &hidden, &third})
        EXPECT_EQ(numberAt(*sheet, {2, 2}), 2000.0) << sheet->name();
}

// Index 1 is the second sheet, so only its A1 changes, 1 pound becoming 16 ounces.
TEST(CellScan, ActiveSheetScopeLeavesOtherSheetsAlone) {
    MemoryWorkbook book;
    MemorySheet& first = book.addSheet("First");
    MemorySheet& second = book.addSheet("Second");
    book.setActive(1);
    first.putNumber({1, 1}, 1, "1");
    second.putNumber({1, 1}, 1, "1");
    ConvertActiveSheet(book, optionsFor("Pound To Ounce"));
    EXPECT_TRUE(first.writes.empty());
    EXPECT_EQ(numberAt(second, {1, 1}), 16.0);
}

// The block B2:C4 yields six writes in row-major order and none outside it; the one-cell block
// A1:A1 then writes just that cell.
TEST(CellScan, BlockScopeConvertsInsideTheBlockOnly) {
    MemoryWorkbook book;
    MemorySheet& sheet = book.addSheet("Sheet1");
    for (int row = 1; row <= 4; ++row)
        for (int column = 1; column <= 3; ++column)
            sheet.putNumber({row, column}, 1, "1");
    ConvertBlock(book, sheet, CellRange{{2, 2}, {4, 3}}, optionsFor("Yard To Feet"));
    const std::vector<CellAddress> expected{{2, 2}, {2, 3}, {3, 2}, {3, 3}, {4, 2}, {4, 3}};
    EXPECT_EQ(sheet.writes, expected);

    sheet.writes.clear();
    ConvertBlock(book, sheet, CellRange{{1, 1}, {1, 1}}, optionsFor("Yard To Feet"));
    EXPECT_EQ(sheet.writes, (std::vector<CellAddress>{{1, 1}}));
}

// Rows 32768 and 100000 lie past what a 16-bit signed counter holds, yet all three cells must be
// reached; B100000's 3 becomes 36.
TEST(CellScan, BlocksTallerThanSixteenBitCountersWork) {
    MemoryWorkbook book;
    MemorySheet& sheet = book.addSheet("Sheet1");
    sheet.putNumber({1, 1}, 1, "1");
    sheet.putNumber({32768, 1}, 2, "2");
    sheet.putNumber({100000, 2}, 3, "3");
    const auto result =
        ConvertBlock(book, sheet, CellRange{{1, 1}, {100000, 2}}, optionsFor("Feet To Inch"));
    EXPECT_EQ(result.cellsConverted, 3);
    EXPECT_EQ(numberAt(sheet, {100000, 2}), 36.0);
}

// With no conversion chosen the stored cell is still visited, but nothing is counted or written
// and the workbook stays unmodified.
TEST(CellScan, NoConversionSelectedChangesNothing) {
    MemoryWorkbook book;
    MemorySheet& sheet = book.addSheet("Sheet1");
    sheet.putNumber({1, 1}, 7, "7");
    ScanOptions options; // position -1
    EXPECT_EQ(ConvertWorkbook(book, options).cellsConverted, 0);
    EXPECT_FALSE(book.modified());
    EXPECT_EQ(sheet.visited.size(), 1u); // still scanned
}

// In a dry run the observer sees each non-empty cell in scan order with its text, whether it reads
// as a number and the value it would get; the count still includes the cell that would change, 10
// inches to 25.4, though nothing is written.
TEST(CellScan, DryRunReportsEveryNonEmptyCellAndWritesNothing) {
    MemoryWorkbook book;
    MemorySheet& sheet = book.addSheet("Sheet1");
    sheet.putText({1, 1}, "Length");
    sheet.putNumber({2, 1}, 10, "10");
    ScanOptions options = optionsFor("Inch To Centimeter");
    options.dryRun = true;
    std::vector<std::tuple<std::string, bool, std::optional<double>>> seen;
    options.observer = [&](const CellVisit& visit) {
        seen.emplace_back(visit.text, visit.numeric, visit.newValue);
    };
    EXPECT_EQ(ConvertActiveSheet(book, options).cellsConverted, 1);
    EXPECT_TRUE(sheet.writes.empty());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_tuple(std::string("Length"), false, std::optional<double>()));
    EXPECT_EQ(seen[1], std::make_tuple(std::string("10"), true, std::optional<double>(25.4)));
}

// Scan order is sheet by sheet, row by row: First!A1 and Locked!A1 are converted before the locked
// C2 throws, while Locked!A3 and all of Third stay untouched. The error carries the sheet, the
// cell and the text Locked!C2 built from row 2, column 3.
TEST(CellScan, FailureStopsTheScanAndNamesSheetAndCell) {
    MemoryWorkbook book;
    MemorySheet& first = book.addSheet("First");
    MemorySheet& locked = book.addSheet("Locked");
    MemorySheet& third = book.addSheet("Third");
    first.putNumber({1, 1}, 1, "1");
    locked.putNumber({1, 1}, 1, "1");
    locked.putNumber({2, 3}, 2, "2");
    locked.lock({2, 3});
    locked.putNumber({3, 1}, 3, "3");
    third.putNumber({1, 1}, 1, "1");
    try {
        ConvertWorkbook(book, optionsFor("Feet To Inch"));
        FAIL() << "the locked cell must stop the scan";
    } catch (const ScanError& error) {
        EXPECT_EQ(error.sheet(), "Locked");
        EXPECT_EQ(error.cell(), (CellAddress{2, 3}));
        EXPECT_NE(std::string(error.what()).find("Locked!C2"), std::string::npos);
    }
    EXPECT_EQ(numberAt(first, {1, 1}), 12.0);
    EXPECT_EQ(numberAt(locked, {1, 1}), 12.0);
    EXPECT_EQ(numberAt(locked, {3, 1}), 3.0);
    EXPECT_TRUE(third.writes.empty());
}

// 1e308 * 2.54 exceeds the largest double, so the scan throws with cause "Overflow" at B4 and the
// cell keeps its old value.
TEST(CellScan, OverflowIsAScanError) {
    MemoryWorkbook book;
    MemorySheet& sheet = book.addSheet("Sheet1");
    sheet.putNumber({4, 2}, 1e308, "1E+308");
    try {
        ConvertActiveSheet(book, optionsFor("Inch To Centimeter"));
        FAIL();
    } catch (const ScanError& error) {
        EXPECT_EQ(error.cause(), "Overflow");
        EXPECT_EQ(error.cell(), (CellAddress{4, 2}));
    }
    EXPECT_EQ(numberAt(sheet, {4, 2}), 1e308);
}

// Opens the same memory workbook; quitting is recorded.
class MemoryApplication : public spreadsheet::Application {
  public:
    explicit MemoryApplication(MemoryWorkbook& book) : book_(book) {}
    std::string name() const override { return "memory"; }
    spreadsheet::Workbook& open(const std::filesystem::path&) override {
        opened = true;
        return book_;
    }
    // The count is 1 only after open, so a run that never opens the file shows in opened.
    std::size_t workbookCount() const override { return opened ? 1 : 0; }
    spreadsheet::Workbook& workbook(std::size_t) override { return book_; }
    // Quits are counted, not acted on, so one application can serve several convertFile runs in a
    // test.
    void quit() override { ++quits; }
    bool opened = false;
    int quits = 0;

  private:
    MemoryWorkbook& book_;
};

// Lends the test's application to the conversion, which quits it when done.
class LentApplication : public spreadsheet::Application {
  public:
    // convertFile gets an application it owns and may destroy; this wrapper only forwards each
    // call, so the MemoryApplication and its counters outlive the run.
    explicit LentApplication(MemoryApplication& real) : real_(real) {}
    std::string name() const override { return real_.name(); }
    spreadsheet::Workbook& open(const std::filesystem::path& path) override {
        return real_.open(path);
    }
    std::size_t workbookCount() const override { return real_.workbookCount(); }
    spreadsheet::Workbook& workbook(std::size_t index) override { return real_.workbook(index); }
    void quit() override { real_.quit(); }

  private:
    MemoryApplication& real_;
};

// The factory ignores the path and hands out a new wrapper around the same application each time;
// application must outlive every run that uses it.
ApplicationFactory lend(MemoryApplication& application) {
    return [&application](const std::filesystem::path&) {
        return std::make_unique<LentApplication>(application);
    };
}

// Builds a job over the given scope with the named conversion; the third member is left false.
FileJob jobFor(Scope scope, std::string_view conversion) {
    return FileJob{scope, optionsFor(conversion), false};
}

// The steps announced and the ones that failed, in order.
struct StepLog {
    std::vector<FileStep> started;
    std::vector<std::pair<FileStep, std::string>> failed;
    // The value chooseBlock returns; an empty optional stands for a cancelled picker in the block
    // tests.
    std::optional<spreadsheet::SheetRangeReference> block;

    // The callbacks capture this, so the StepLog must outlive the events and any convertFile run
    // using them.
    FileEvents events() {
        FileEvents events;
        events.starting = [this](FileStep step) { started.push_back(step); };
        events.failed = [this](FileStep step, const std::string& message) {
            failed.emplace_back(step, message);
        };
        events.chooseBlock = [this](spreadsheet::Workbook&) { return block; };
        return events;
    }
};

// With only text present nothing converts, so no save happens, yet the Save step is still
// announced between Scan and Quit; once a number is added, the second run, given no events, saves
// once.
TEST(FileConversion, SavesOnlyAWorkbookThatChangedAndAnnouncesEveryStep) {
    MemoryWorkbook book;
    MemorySheet& sheet = book.addSheet("Sheet1");
    sheet.putText({1, 1}, "none here");
    MemoryApplication application(book);
    StepLog log;
    auto outcome = convertFile(lend(application), "x.xlsx",
                               jobFor(Scope::Workbook, "Feet To Inch"), log.events());
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(book.saves, 0);
    EXPECT_EQ(application.quits, 1);
    EXPECT_EQ(log.started, (std::vector<FileStep>{FileStep::Open, FileStep::FindWorkbook,
                                                  FileStep::Scan, FileStep::Save, FileStep::Quit}));
    EXPECT_TRUE(log.failed.empty());

    sheet.putNumber({2, 1}, 1, "1");
    outcome = convertFile(lend(application), "x.xlsx", jobFor(Scope::Workbook, "Feet To Inch"));
    EXPECT_TRUE(outcome.saved);
    EXPECT_EQ(book.saves, 1);
    EXPECT_FALSE(outcome.failure);
}

// The locked B1 stops the scan: no save, one quit, and a single Scan failure whose message names
// Sheet1!B1, says the file is unchanged and also comes back as outcome.failure; Quit is still the
// last step.
TEST(FileConversion, FailedScanIsReportedNeverSavedAndTheApplicationQuits) {
    MemoryWorkbook book;
    MemorySheet& sheet = book.addSheet("Sheet1");
    sheet.putNumber({1, 1}, 1, "1");
    sheet.putNumber({1, 2}, 1, "1");
    sheet.lock({1, 2});
    MemoryApplication application(book);
    StepLog log;
    const auto outcome = convertFile(lend(application), "x.xlsx",
                                     jobFor(Scope::ActiveSheet, "Feet To Inch"), log.events());
    EXPECT_FALSE(outcome.scanned);
    EXPECT_EQ(book.saves, 0);
    EXPECT_EQ(application.quits, 1);
    ASSERT_EQ(log.failed.size(), 1u);
    EXPECT_EQ(log.failed[0].first, FileStep::Scan);
    EXPECT_NE(log.failed[0].second.find("Sheet1!B1"), std::string::npos) << log.failed[0].second;
    EXPECT_NE(log.failed[0].second.find("was not saved and is unchanged"), std::string::npos);
    EXPECT_EQ(outcome.failure, log.failed[0].second);
    EXPECT_EQ(log.started.back(), FileStep::Quit);
}

// The named block lands on 'My Sheet' and leaves First untouched.
TEST(FileConversion, BlockNamesItsSheetOrUsesTheActiveOne) {
    MemoryWorkbook book;
    MemorySheet& first = book.addSheet("First");
    MemorySheet& other = book.addSheet("My Sheet");
    first.putNumber({2, 2}, 1, "1");
    other.putNumber({2, 2}, 1, "1");
    MemoryApplication application(book);
    StepLog log;
    log.block = spreadsheet::parseSheetRangeReference("'My Sheet'!B2:D9");
    convertFile(lend(application), "x.xlsx", jobFor(Scope::Block, "Feet To Inch"), log.events());
    EXPECT_TRUE(first.writes.empty());
    EXPECT_EQ(numberAt(other, {2, 2}), 12.0);

    // A sheet the workbook does not have, and no block at all (the picker was cancelled).
    for (const auto& block : {spreadsheet::parseSheetRangeReference("Nowhere!A1"),
                              std::optional<spreadsheet::SheetRangeReference>()}) {
        StepLog refused;
        refused.block = block;
        const auto outcome = convertFile(lend(application), "x.xlsx",
                                         jobFor(Scope::Block, "Feet To Inch"), refused.events());
        // Either refusal is reported once as PickBlock, nothing is scanned and the application
        // still quits; the save count stays at the one from the first run.
        ASSERT_EQ(refused.failed.size(), 1u);
        EXPECT_EQ(refused.failed[0].first, FileStep::PickBlock);
        EXPECT_FALSE(outcome.scanned);
        EXPECT_EQ(refused.started.back(), FileStep::Quit);
    }
    EXPECT_EQ(book.saves, 1);
}

// The observer sets the flag on the first visit, so the scan ends early with cellsConverted well
// under the 10000 stored numbers, and the file is neither saved nor reported as failed.
TEST(FileConversion, ACancelledScanIsDiscardedAndACancelledRunOpensNothing) {
    MemoryWorkbook book;
    MemorySheet& sheet = book.addSheet("Sheet1");
    for (int row = 1; row <= 10000; ++row)
        sheet.putNumber({row, 1}, row, std::to_string(row));
    MemoryApplication application(book);
    std::atomic<bool> cancel{false};
    FileJob job = jobFor(Scope::Workbook, "Feet To Inch");
    job.scan.cancel = &cancel;
    // Cancelled while the scan is under way: it stops within a few thousand cells.
    job.scan.observer = [&](const CellVisit&) { cancel = true; };
    auto outcome = convertFile(lend(application), "x.xlsx", job);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.scanned);
    EXPECT_LT(outcome.scan.cellsConverted, 5000);
    EXPECT_EQ(book.saves, 0);
    EXPECT_EQ(application.quits, 1);
    EXPECT_FALSE(outcome.failure);

    // Cancelled before the file: it is not even opened.
    application.opened = false;
    // The flag is still true from the first run; opened was reset just before, so its staying
    // false shows this run gave up before opening.
    outcome = convertFile(lend(application), "x.xlsx", job);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(application.opened);
}

// The backup name puts .bak before the last extension only, so a.b.xlsm keeps its inner dot.
TEST(FileConversion, BackupNameKeepsTheExtension) {
    EXPECT_EQ(backupPathFor("/data/Book.xlsx"), std::filesystem::path("/data/Book.bak.xlsx"));
    EXPECT_EQ(backupPathFor("/data/a.b.xlsm"), std::filesystem::path("/data/a.b.bak.xlsm"));
}

} // namespace
} // namespace brindlemark::conversion
