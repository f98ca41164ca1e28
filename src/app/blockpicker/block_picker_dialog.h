#pragma once
// The modal window in which the user marks the block of cells to convert in one workbook:
// the workbook's sheets as tabs, a grid of the cells as they display, and a reference field
// that follows the mouse and also takes a typed reference ("B2:D5", "Sheet2!$B$2:$D$5").

#include "app/blockpicker/picked_block.h"
#include "app/blockpicker/sheet_table_model.h"
#include "spreadsheet/automation.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace brindlemark::app {

class BlockPickerDialog : public QDialog {
    Q_OBJECT
  public:
    // The prompt shown above the reference field.
    static QString promptText();

    explicit BlockPickerDialog(spreadsheet::Workbook& workbook, QWidget* parent = nullptr);
    ~BlockPickerDialog() override;

    // Shows the window modally; the block on OK, nothing on Cancel or when the window is
    // closed.
    static std::optional<PickedBlock> pickBlock(spreadsheet::Workbook& workbook,
                                                QWidget* parent = nullptr);

    // The block the reference field names now; nothing while it holds no valid reference.
    std::optional<PickedBlock> currentBlock() const;
    // The block confirmed with OK; nothing before that or after Cancel.
    std::optional<PickedBlock> chosenBlock() const { return chosen_; }

    // The workbook sheet index of each tab, left to right.
    const std::vector<std::size_t>& tabSheets() const { return tabSheets_; }
    std::size_t shownSheetIndex() const;
    QString referenceText() const { return reference_.text(); }

    // Marks cells on a sheet exactly as a mouse drag would (the field follows).
    void selectBlock(std::size_t sheetIndex, const spreadsheet::CellRange& range);
    // Puts text in the reference field as if typed (the grid follows when it is valid).
    void typeReference(const QString& text);

    QTableView& grid() { return grid_; }
    QTabBar& tabs() { return tabs_; }
    QPushButton* okButton() const;

    void accept() override;
    void reject() override;

  private:
    void showSheetOfTab(int tab);
    void followSelection();
    void followTypedText(const QString& text);
    std::optional<PickedBlock> resolve(const QString& text) const;
    int tabOfSheet(std::size_t sheetIndex) const;
    std::optional<std::size_t> sheetNamed(const std::string& name) const;
    SheetTableModel& modelOfTab(int tab);

    spreadsheet::Workbook& workbook_;
    std::size_t openingSheet_ = 0;
    std::vector<std::size_t> tabSheets_;
    std::vector<std::unique_ptr<SheetTableModel>> models_; // per tab, made when first shown
    std::optional<PickedBlock> chosen_;
    bool applyingTypedText_ = false;

    QVBoxLayout layout_;
    QLabel prompt_;
    QLineEdit reference_;
    QTableView grid_;
    QTabBar tabs_;
    QDialogButtonBox buttons_;
};

} // namespace brindlemark::app
