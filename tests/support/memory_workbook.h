/*
 * Keeps the cells of each sheet in a map keyed by row and column, so reading an unset cell gives
 * empty text and an empty value, and stored cells are always visited in row-major order.
 * MemoryWorkbook owns its sheets and answers the Workbook calls from them. It counts saves and
 * reports itself modified once any sheet holds a recorded write. Tests inspect the public visited
 * and writes lists after running code against the workbook.
 */
#pragma once
// An in-memory workbook behind the automation interface, for tests of code that sits on top
// of the interface. Cells hold a displayed text and a value; it records every read and write
// so tests can check what a scan touched and in which order.

#include "spreadsheet/automation.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brindlemark::testing {

class MemorySheet : public spreadsheet::Worksheet {
  public:
    struct Cell {
        std::string text;
        spreadsheet::CellValue value;
    };

    explicit MemorySheet(std::string name, bool hidden = false)
        : name_(std::move(name)), hidden_(hidden) {}

    // A number shown as `text` ("3" for 2.6 under a format without decimals).
    void putNumber(spreadsheet::CellAddress cell, double number, std::string text) {
        // The shown text is kept exactly as given, so the text and the value may disagree, as they
        // do under a number format.
        cells_[key(cell)] = {std::move(text), {spreadsheet::CellKind::Number, number, {}}};
    }
    void putText(spreadsheet::CellAddress cell, std::string text) {
        // The same string serves as both the displayed text and the value's text.
        cells_[key(cell)] = {text, {spreadsheet::CellKind::Text, 0, text}};
    }
    void putBoolean(spreadsheet::CellAddress cell, bool value) {
        // A boolean is shown as TRUE or FALSE and carries 1.0 or 0.0 in the value's number.
        cells_[key(cell)] = {value ? "TRUE" : "FALSE",
                             {spreadsheet::CellKind::Boolean, value ? 1.0 : 0.0, {}}};
    }
    // Only setValue checks locks; the put methods write to locked cells freely.
    void lock(spreadsheet::CellAddress cell) { locked_.insert(key(cell)); }

    std::string name() const override { return name_; }
    bool hidden() const override { return hidden_; }
    spreadsheet::CellRange usedRange() const override {
        // With no cells, the range is the single cell at row 1, column 1, not an empty range.
        if (cells_.empty()) return {{1, 1}, {1, 1}};
        // Starts from the largest first corner and the smallest last corner so that the first cell
        // narrows both; for example, cells at (3,2) and (5,1) give first (3,1) and last (5,2).
        spreadsheet::CellRange range{{spreadsheet::kMaxRows, spreadsheet::kMaxColumns}, {1, 1}};
        for (const auto& [k, cell] : cells_) {
            range.first.row = std::min(range.first.row, k.first);
            range.first.column = std::min(range.first.column, k.second);
            range.last.row = std::max(range.last.row, k.first);
            range.last.column = std::max(range.last.column, k.second);
        }
        return range;
    }
    std::string text(spreadsheet::CellAddress cell) const override {
        const auto found = cells_.find(key(cell));
        return found == cells_.end() ? std::string() : found->second.text;
    }
    spreadsheet::CellValue value(spreadsheet::CellAddress cell) const override {
        const auto found = cells_.find(key(cell));
        return found == cells_.end() ? spreadsheet::CellValue{} : found->second.value;
    }
    void setValue(spreadsheet::CellAddress cell, double number) override {
        // A locked cell throws before anything changes, so neither the cell nor the writes list
        // records the attempt.
        if (locked_.count(key(cell)))
            throw spreadsheet::AutomationError("The cell is on a protected sheet.");
        // The shown text becomes the shortest text to_chars gives for the number: 2.5 gives "2.5"
        // and 3.0 gives "3".
        cells_[key(cell)] = {shortText(number), {spreadsheet::CellKind::Number, number, {}}};
        writes.push_back(cell);
    }
    void forEachStoredCell(const spreadsheet::CellRange& range,
                           const std::function<void(spreadsheet::CellAddress)>& visit) override {
        // The addresses are collected first so that visit may call setValue and change cells_
        // without disturbing the loop over the map.
        std::vector<spreadsheet::CellAddress> inRange;
        for (const auto& [k, cell] : cells_) {
            const spreadsheet::CellAddress address{k.first, k.second};
            if (range.contains(address)) inRange.push_back(address);
        }
        for (const auto& address : inRange) {
            // Each address is recorded before it is visited, so visited also lists a cell whose
            // visit throws.
            visited.push_back(address);
            visit(address);
        }
    }

    std::vector<spreadsheet::CellAddress> visited;
    std::vector<spreadsheet::CellAddress> writes;

  private:
    static std::pair<std::int32_t, std::int32_t> key(spreadsheet::CellAddress cell) {
        return {cell.row, cell.column};
    }
    static std::string shortText(double number) {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
        return std::string(buffer, end);
    }

    std::string name_;
    bool hidden_;
    std::map<std::pair<std::int32_t, std::int32_t>, Cell> cells_; // row-major order
    std::set<std::pair<std::int32_t, std::int32_t>> locked_;
};

class MemoryWorkbook : public spreadsheet::Workbook {
  public:
    MemorySheet& addSheet(std::string name, bool hidden = false) {
        sheets_.push_back(std::make_unique<MemorySheet>(std::move(name), hidden));
        return *sheets_.back();
    }
    // The index is not checked here; activeSheet throws std::out_of_range through at() when it is
    // past the last sheet.
    void setActive(std::size_t index) { active_ = index; }

    std::filesystem::path path() const override { return "memory.xlsx"; }
    std::size_t worksheetCount() const override { return sheets_.size(); }
    spreadsheet::Worksheet& worksheet(std::size_t index) override { return *sheets_.at(index); }
    spreadsheet::Worksheet& activeSheet() override { return *sheets_.at(active_); }
    std::size_t activeSheetIndex() const override { return active_; }
    // Only writes made through setValue count; the put methods do not mark the workbook modified,
    // and save does not clear the writes, so modified stays true after a save.
    bool modified() const override {
        for (const auto& sheet : sheets_)
            if (!sheet->writes.empty()) return true;
        return false;
    }
    // Saving only increments the count; nothing is stored.
    void save() override { ++saves; }

    int saves = 0;

  private:
    std::vector<std::unique_ptr<MemorySheet>> sheets_;
    std::size_t active_ = 0;
};

} // namespace brindlemark::testing
