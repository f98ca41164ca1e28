/*
 * Drives BlockPickerDialog against a FakeWorkbook to check the behaviour listed below. One tab is
 * shown per visible sheet, opening on the active one. Mouse and typed references feed one current
 * block. OK returns the first area, refuses invalid input and reads only the cells in view.
 * selectedAreas and cellCentre translate between the grid's zero-based model indexes and the
 * one-based cell addresses used by CellRange and PickedBlock. pickWhile runs the static pickBlock
 * and acts as the user from inside its modal loop.
 */
#include "app/blockpicker/block_picker_dialog.h"
#include "fake_workbook.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace brindlemark::app {
namespace {

using spreadsheet::CellRange;
using testing::FakeWorkbook;

// Three visible sheets and one hidden; the third sheet is the active one.
struct ThreeSheets {
    // The second argument makes workbook sheet 2, "Active", the active sheet.
    FakeWorkbook workbook{"/data/reports/Quarterly Lengths.xlsx", 2};
    ThreeSheets() {
        // The used ranges set how many rows each grid shows, before spare rows are added.
        workbook.addSheet("First", {{1, 1}, {20, 8}});
        workbook.addSheet("Secret", {{1, 1}, {5, 5}}, /*hidden=*/true);
        workbook.addSheet("Active", {{1, 1}, {30, 10}});
        workbook.addSheet("My Sheet", {{1, 1}, {10, 10}});
    }
};

std::vector<CellRange> selectedAreas(BlockPickerDialog& dialog) {
    std::vector<CellRange> areas;
    for (const QItemSelectionRange& area : dialog.grid().selectionModel()->selection())
        areas.push_back({{area.top() + 1, area.left() + 1}, {area.bottom() + 1, area.right() + 1}});
    return areas;
}

QPoint cellCentre(BlockPickerDialog& dialog, int row, int column) {
    // Takes one-based row and column and returns the pixel centre of that cell in viewport
    // coordinates, ready for QTest mouse events.
    const QModelIndex index = dialog.grid().model()->index(row - 1, column - 1);
    return dialog.grid().visualRect(index).center();
}

TEST(BlockPickerDialog, OpensOnTheActiveSheetWithTheWorkbookNameAndPrompt) {
    ThreeSheets books;
    BlockPickerDialog dialog(books.workbook);
    // The title is the file name only, without the folder.
    EXPECT_EQ(dialog.windowTitle(), "Quarterly Lengths.xlsx");
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(BlockPickerDialog::promptText(), "Highlight a block of cells with mouse");

    // Tabs in workbook order without the hidden sheet; the active sheet is the one shown.
    EXPECT_EQ(dialog.tabSheets(), (std::vector<std::size_t>{0, 2, 3}));
    EXPECT_EQ(dialog.tabs().tabText(1), "Active");
    EXPECT_EQ(dialog.tabs().currentIndex(), 1);
    EXPECT_EQ(dialog.shownSheetIndex(), 2u);

    auto* model = dialog.grid().model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "A");
    // Column headers use letters: index 0 is A, 26 is AA and 27 is AB.
    EXPECT_EQ(model->headerData(27, Qt::Horizontal).toString(), "AB");
    // Row headers are one-based numbers, so model row 2 is row 3.
    EXPECT_EQ(model->headerData(2, Qt::Vertical).toInt(), 3);
    EXPECT_EQ(model->data(model->index(1, 2)).toString(), "r2c3");
    // The grid shows the 30 used rows plus a fixed number of spare rows.
    EXPECT_EQ(model->rowCount(), 30 + SheetTableModel::kSpareRows);
}

TEST(BlockPickerDialog, ReferenceFollowsTheMouse) {
    ThreeSheets books;
    BlockPickerDialog dialog(books.workbook);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* viewport = dialog.grid().viewport();

    // A plain click picks one cell; the shift-click below extends the block from it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(dialog, 2, 2));
    EXPECT_EQ(dialog.referenceText(), "$B$2");
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, cellCentre(dialog, 5, 4));
    EXPECT_EQ(dialog.referenceText(), "$B$2:$D$5");
    // PickedBlock pairs the workbook sheet index with the range.
    EXPECT_EQ(dialog.currentBlock(), (PickedBlock{2, {{2, 2}, {5, 4}}}));

    // On another tab the reference names its sheet.
    QTest::mouseClick(&dialog.tabs(), Qt::LeftButton, {}, dialog.tabs().tabRect(2).center());
    EXPECT_EQ(dialog.shownSheetIndex(), 3u);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(dialog, 3, 1));
    EXPECT_EQ(dialog.referenceText(), "'My Sheet'!$A$3");
    EXPECT_EQ(dialog.currentBlock(), (PickedBlock{3, {{3, 1}, {3, 1}}}));
}

TEST(BlockPickerDialog, TypedReferenceSelectsCellsAndSwitchesSheets) {
    ThreeSheets books;
    BlockPickerDialog dialog(books.workbook);

    // Lowercase column letters are accepted.
    dialog.typeReference("c3:e7");
    EXPECT_EQ(selectedAreas(dialog), (std::vector<CellRange>{{{3, 3}, {7, 5}}}));
    EXPECT_EQ(dialog.referenceText(), "c3:e7"); // the user's typing is left alone
    EXPECT_EQ(dialog.currentBlock(), (PickedBlock{2, {{3, 3}, {7, 5}}}));

    // The sheet name matches regardless of case: "first" finds "First" and switches the shown tab
    // to it.
    dialog.typeReference("first!$B$2:$D$5");
    EXPECT_EQ(dialog.shownSheetIndex(), 0u);
    EXPECT_EQ(selectedAreas(dialog), (std::vector<CellRange>{{{2, 2}, {5, 4}}}));
    EXPECT_EQ(dialog.currentBlock(), (PickedBlock{0, {{2, 2}, {5, 4}}}));

    // Beyond the shown part of the sheet the grid grows to hold the block.
    dialog.typeReference("A5000:B5001");
    EXPECT_GE(dialog.grid().model()->rowCount(), 5001);
    EXPECT_EQ(selectedAreas(dialog), (std::vector<CellRange>{{{5000, 1}, {5001, 2}}}));

    // The invalid cases are, in order: empty text, a column without a row, a range with no end, an
    // unknown sheet, a hidden sheet, and row 0. Each one disables OK and clears the current block.
    for (const char* invalid : {"", "Z", "B2:", "Nowhere!A1", "Secret!A1", "A0"}) {
        dialog.typeReference(invalid);
        EXPECT_FALSE(dialog.okButton()->isEnabled()) << invalid;
        EXPECT_FALSE(dialog.currentBlock()) << invalid;
    }
}

TEST(BlockPickerDialog, OkReturnsTheFirstAreaOfSeveral) {
    ThreeSheets books;
    BlockPickerDialog dialog(books.workbook);
    dialog.show();
    dialog.selectBlock(2, {{2, 2}, {3, 3}});
    auto* model = dialog.grid().model();
    // Adds a second area on top of the picked block without clearing it.
    dialog.grid().selectionModel()->select(QItemSelection(model->index(9, 4), model->index(11, 6)),
                                           QItemSelectionModel::Select);
    EXPECT_EQ(selectedAreas(dialog).size(), 2u);
    // With two areas selected, the reference shows only the first.
    EXPECT_EQ(dialog.referenceText(), "$B$2:$C$3");

    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenBlock(), (PickedBlock{2, {{2, 2}, {3, 3}}}));
}

TEST(BlockPickerDialog, OkWithAnInvalidReferenceKeepsTheWindowOpen) {
    ThreeSheets books;
    BlockPickerDialog dialog(books.workbook);
    dialog.show();
    dialog.typeReference("not a reference");
    // accept() with no valid block leaves the dialog open and sets no chosen block.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.chosenBlock());
}

// Runs pickBlock as the window would and drives the modal window from inside its loop.
std::optional<PickedBlock> pickWhile(FakeWorkbook& workbook,
                                     const std::function<void(BlockPickerDialog&)>& user) {
    bool driven = false;
    // A zero-delay timer fires only once pickBlock's modal loop is running, so the dialog is then
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<BlockPickerDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        driven = true;
        user(*dialog);
    });
    auto block = BlockPickerDialog::pickBlock(workbook);
    // Fails the test if the timer never found the dialog, which would mean the user actions never
    // ran.
    EXPECT_TRUE(driven);
    return block;
}

TEST(BlockPickerDialog, PickBlockGivesTheBlockOnOkAndNothingOnCancel) {
    ThreeSheets books;
    auto chosen = pickWhile(books.workbook, [](BlockPickerDialog& dialog) {
        dialog.selectBlock(0, {{4, 2}, {9, 3}});
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(chosen, (PickedBlock{0, {{4, 2}, {9, 3}}}));

    auto cancelled = pickWhile(books.workbook, [](BlockPickerDialog& dialog) {
        dialog.selectBlock(0, {{4, 2}, {9, 3}});
        // Escape cancels the dialog, so pickBlock returns nothing even though a block was
        // selected.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(cancelled);
}

TEST(BlockPickerDialog, MillionCellSheetIsReadOnlyWhereShown) {
    FakeWorkbook workbook("/tmp/big.xlsx", 0);
    // 1000 by 1000 used cells, a million in total. textCalls counts every cell text the grid asks
    // for.
    auto& big = workbook.addSheet("Big", {{1, 1}, {1000, 1000}});
    BlockPickerDialog dialog(workbook);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A forced repaint makes sure the visible cells have been requested before counting.
    dialog.grid().viewport()->repaint();
    const long afterOpening = big.textCalls();
    RecordProperty("textCallsAfterOpening", static_cast<int>(afterOpening));
    EXPECT_GT(afterOpening, 0);     // the visible cells were drawn from the sheet
    EXPECT_LT(afterOpening, 20000); // and no more than a screenful or so of them

    // Jumping to the far corner reads only what comes into view there.
    dialog.typeReference("ALL1000");
    dialog.grid().viewport()->repaint();
    EXPECT_EQ(dialog.grid().model()->data(dialog.grid().currentIndex()).toString(), "r1000c1000");
    RecordProperty("textCallsAfterJump", static_cast<int>(big.textCalls() - afterOpening));
    // Only the cells newly in view are read, far fewer than the whole sheet.
    EXPECT_LT(big.textCalls() - afterOpening, 20000);
    EXPECT_EQ(dialog.currentBlock(), (PickedBlock{0, {{1000, 1000}, {1000, 1000}}}));
}

} // namespace
} // namespace brindlemark::app
