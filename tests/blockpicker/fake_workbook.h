/*
 * In-memory Workbook and Worksheet implementations for the block picker tests. FakeWorkbook owns
 * its sheets in the order added, and it reports a fixed active index given at construction. Each
 * FakeWorksheet returns computed texts only inside its used range, and it refuses writes and range
 * walks by throwing. The fake is never modified and saving does nothing, so tests can check what
 * the picker reads without any file on disk.
 */
#pragma once
// An in-memory workbook for the block picker tests. Every sheet computes its cell texts
// ("B2" shows "r2c2") and counts how often one was asked for.

#include "spreadsheet/automation.h"

#include <memory>
#include <vector>

namespace brindlemark::app::testing {

class FakeWorksheet : public spreadsheet::Worksheet {
  public:
    FakeWorksheet(std::string name, spreadsheet::CellRange used, bool hidden = false)
        : name_(std::move(name)), used_(used), hidden_(hidden) {}

    std::string name() const override { return name_; }
    bool hidden() const override { return hidden_; }
    spreadsheet::CellRange usedRange() const override { return used_; }
    std::string text(spreadsheet::CellAddress cell) const override;
    spreadsheet::CellValue value(spreadsheet::CellAddress cell) const override;
    void setValue(spreadsheet::CellAddress, double) override;
    void forEachStoredCell(const spreadsheet::CellRange& range,
                           const std::function<void(spreadsheet::CellAddress)>& visit) override;

    long textCalls() const { return textCalls_; }

  private:
    std::string name_;
    spreadsheet::CellRange used_;
    bool hidden_;
    // Mutable so that the const text() can still count its calls.
    mutable long textCalls_ = 0;
};

class FakeWorkbook : public spreadsheet::Workbook {
  public:
    // The active index is not checked here; activeSheet() throws std::out_of_range through at() if
    // too few sheets were added.
    FakeWorkbook(std::filesystem::path path, std::size_t activeSheet)
        : path_(std::move(path)), active_(activeSheet) {}

    FakeWorksheet& addSheet(std::string name, spreadsheet::CellRange used, bool hidden = false);

    std::filesystem::path path() const override { return path_; }
    std::size_t worksheetCount() const override { return sheets_.size(); }
    // at() throws std::out_of_range for an index past the last sheet.
    spreadsheet::Worksheet& worksheet(std::size_t index) override { return *sheets_.at(index); }
    spreadsheet::Worksheet& activeSheet() override { return *sheets_.at(active_); }
    std::size_t activeSheetIndex() const override { return active_; }
    bool modified() const override { return false; }
    void save() override {}

    // Returns the concrete type, so tests can read textCalls.
    FakeWorksheet& sheet(std::size_t index) { return *sheets_.at(index); }

  private:
    std::filesystem::path path_;
    std::size_t active_;
    std::vector<std::unique_ptr<FakeWorksheet>> sheets_;
};

} // namespace brindlemark::app::testing
