/*
 * Presents one worksheet as a Qt table sized to its used range plus spare rows and columns. Cell
 * text is read from the worksheet each time the view asks. Qt positions start at 0 and cell
 * addresses at 1; cellAt and indexOf convert between them. ensureCovers grows the table when a
 * typed reference reaches past it.
 */
#include "app/blockpicker/sheet_table_model.h"

#include <algorithm>

namespace brindlemark::app {

using spreadsheet::CellAddress;

namespace {

spreadsheet::CellRange usedRangeOrFirstCell(const spreadsheet::Worksheet& sheet) {
    try {
        return sheet.usedRange();
    } catch (const spreadsheet::AutomationError&) {
        // A sheet that cannot tell its extent still gets a blank grid to pick from.
        return {};
    }
}

} // namespace

SheetTableModel::SheetTableModel(const spreadsheet::Worksheet& sheet, QObject* parent)
    : QAbstractTableModel(parent), sheet_(sheet) {
    const auto used = usedRangeOrFirstCell(sheet);
    // Example: a used range ending at row 40, column 5 gives 140 rows and 31 columns. An empty
    // sheet gives 101 rows and 27 columns. Both counts are capped at the sheet's limits.
    rows_ = std::min(spreadsheet::kMaxRows, std::max(used.last.row, 1) + kSpareRows);
    columns_ = std::min(spreadsheet::kMaxColumns, std::max(used.last.column, 1) + kSpareColumns);
}

int SheetTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has children.
    return parent.isValid() ? 0 : rows_;
}

int SheetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant SheetTableModel::data(const QModelIndex& index, int role) const {
    // Only display text is given; every other role gets an empty value.
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    try {
        // Nothing is cached, so every repaint reads the worksheet again.
        return QString::fromStdString(sheet_.text(cellAt(index)));
    } catch (const spreadsheet::AutomationError&) {
        // One unreadable cell must not stop the user from picking a block.
        return {};
    }
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return QString::fromStdString(spreadsheet::columnLetters(section + 1));
    return section + 1;
}

void SheetTableModel::ensureCovers(CellAddress cell) {
    // Capped at the sheet's limits; the table never shrinks.
    const int wantedRows = std::min(spreadsheet::kMaxRows, cell.row);
    const int wantedColumns = std::min(spreadsheet::kMaxColumns, cell.column);
    if (wantedRows > rows_) {
        // The begin/end pair tells the view and selection model about the new rows without a
        // reset. Example: a table of 140 rows and a cell in row 300 insert rows 140 to 299.
        beginInsertRows({}, rows_, wantedRows - 1);
        rows_ = wantedRows;
        endInsertRows();
    }
    if (wantedColumns > columns_) {
        beginInsertColumns({}, columns_, wantedColumns - 1);
        columns_ = wantedColumns;
        endInsertColumns();
    }
}

CellAddress SheetTableModel::cellAt(const QModelIndex& index) const {
    return {index.row() + 1, index.column() + 1};
}

QModelIndex SheetTableModel::indexOf(CellAddress cell) const {
    // A cell outside the table gives an invalid index.
    return index(cell.row - 1, cell.column - 1);
}

} // namespace brindlemark::app
