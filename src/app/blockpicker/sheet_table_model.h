#pragma once
// A read-only table over one worksheet for the block picker. Cell texts are fetched from the
// worksheet only when the view asks for them, so a sheet with millions of cells opens at
// once: nothing is read or copied for cells that are never on screen.

#include "spreadsheet/automation.h"

#include <QAbstractTableModel>

namespace brindlemark::app {

class SheetTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // Blank rows and columns shown past the used range so a block may reach beyond it.
    static constexpr int kSpareRows = 100;
    static constexpr int kSpareColumns = 26;

    explicit SheetTableModel(const spreadsheet::Worksheet& sheet, QObject* parent = nullptr);

    const spreadsheet::Worksheet& sheet() const { return sheet_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Column letters across the top (A, B, C ...), row numbers down the side (1, 2, 3 ...).
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Grows the table, never past the sheet's limits, so that cell is part of it.
    void ensureCovers(spreadsheet::CellAddress cell);

    spreadsheet::CellAddress cellAt(const QModelIndex& index) const;
    QModelIndex indexOf(spreadsheet::CellAddress cell) const;

  private:
    const spreadsheet::Worksheet& sheet_;
    int rows_;
    int columns_;
};

} // namespace brindlemark::app
