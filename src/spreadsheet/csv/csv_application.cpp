/*
 * Presents one delimited text file as a single-sheet Workbook. CsvWorkbook owns the parsed
 * CsvTable and the pending edits, which it keeps both as doubles (edits_) and as the text they
 * will be saved as (editedText_). CsvWorksheet holds only a reference to its workbook and forwards
 * every read and write to it. save() splices the edits into the original bytes and re-reads the
 * result. It writes the file only if the same delimiter would still be detected, then keeps the
 * re-read table. CsvApplication creates one CsvWorkbook per opened path, each with its own copy of
 * the locale.
 */
#include "spreadsheet/csv/csv_application.h"

#include "platform/path_text.h"
#include "spreadsheet/csv/csv_table.h"
#include "spreadsheet/name_text.h"
#include "spreadsheet/numfmt/numeric_text.h"
#include "spreadsheet/workbook_file.h"
#include "spreadsheet/workbook_list_application.h"

#include <algorithm>
#include <map>
#include <vector>

namespace brindlemark::spreadsheet::csv {

namespace {

char delimiterForExtension(const std::filesystem::path& path) {
    // The extension only picks the fallback passed to CsvTable::parse; detection on the file's
    // content is tried first.
    const std::string extension = asciiLower(platform::utf8(path.extension()));
    return extension == ".tsv" || extension == ".tab" ? '\t' : ',';
}

class CsvWorkbook;

class CsvWorksheet final : public Worksheet {
  public:
    // book_ refers to the CsvWorkbook whose sheet_ member this is, so the reference lives as long
    // as the sheet does.
    explicit CsvWorksheet(CsvWorkbook& book) : book_(book) {}

    std::string name() const override;
    bool hidden() const override { return false; }
    CellRange usedRange() const override;
    std::string text(CellAddress cell) const override;
    CellValue value(CellAddress cell) const override;
    void setValue(CellAddress cell, double number) override;
    void forEachStoredCell(const CellRange& range,
                           const std::function<void(CellAddress)>& visit) override;

  private:
    CsvWorkbook& book_;
};

class CsvWorkbook final : public Workbook {
  public:
    CsvWorkbook(std::filesystem::path path, const numfmt::NumberLocale& locale)
        : path_(std::move(path)), locale_(locale), sheet_(*this) {
        ensureNotLocked(path_);
        table_ = CsvTable::parse(readWholeFile(path_), delimiterForExtension(path_));
    }

    std::filesystem::path path() const override { return path_; }
    std::size_t worksheetCount() const override { return 1; }
    Worksheet& worksheet(std::size_t index) override {
        // Only index 0 exists; the message reports the index 1-based, so index 1 reads as no sheet
        // 2.
        if (index != 0)
            throw AutomationError(quoted(path_) + " has only one sheet; there is no sheet " +
                                  std::to_string(index + 1) + ".");
        return sheet_;
    }
    Worksheet& activeSheet() override { return sheet_; }
    std::size_t activeSheetIndex() const override { return 0; }
    bool modified() const override { return !edits_.empty(); }

    void save() override {
        if (edits_.empty()) return;
        ensureNotLocked(path_);
        std::map<std::pair<std::int32_t, std::int32_t>, std::string> replacements;
        // Edits are keyed by 1-based CellAddress, while the table splice takes 0-based (row,
        // column) pairs, so B3 becomes {2, 1}.
        for (const auto& [cell, number] : edits_)
            replacements[{cell.row - 1, cell.column - 1}] = formatNumberForTable(number, locale_);
        // Read as the next open will read it: fields added to a table with stray quotes, or
        // a quote closed that the file left open, can make it read with another delimiter
        // next time, and every cell would move.
        CsvTable saved =
            CsvTable::parse(table_.withReplacedFields(replacements), delimiterForExtension(path_));
        // Throwing here leaves path_, table_ and edits_ as they were, so the edits stay pending.
        if (saved.layout().delimiter != table_.layout().delimiter)
            throw AutomationError("Cannot save " + quoted(path_) +
                                  ": the new cells would change the character that separates "
                                  "its fields; the file on disk is unchanged.");
        writeFileAtomically(path_, saved.bytes());
        // The field offsets of the re-read table match the bytes just written, and the next save's
        // splice relies on that.
        table_ = std::move(saved);
        edits_.clear();
    }

    // The field's current text: an edit not yet saved shows as the number it will write.
    const std::string* storedText(CellAddress cell) const {
        if (const auto edit = editedText_.find(cell); edit != editedText_.end())
            return &edit->second;
        const auto& records = table_.records();
        // A row past the record count, or a column past that record's fields, has no field and
        // gives nullptr, which text() shows as empty.
        if (cell.row < 1 || static_cast<std::size_t>(cell.row) > records.size()) return nullptr;
        const auto& fields = records[static_cast<std::size_t>(cell.row - 1)].fields;
        if (cell.column < 1 || static_cast<std::size_t>(cell.column) > fields.size())
            return nullptr;
        return &fields[static_cast<std::size_t>(cell.column - 1)].text;
    }

    // A field added after the end of the data would land inside the quoted field the file
    // never closes and read back as part of its text.
    bool addsAfterOpenQuote(CellAddress cell) const {
        if (!table_.layout().endsInsideQuotes) return false;
        const auto& records = table_.records();
        const auto lastRow = static_cast<std::int32_t>(records.size());
        // records.back() exists here, because an unclosed quote is always read into a record. With
        // 3 records, any cell in row 4 or beyond, or in row 3 past its last field, counts as added
        // after the quote.
        return cell.row > lastRow || (cell.row == lastRow && static_cast<std::size_t>(cell.column) >
                                                                 records.back().fields.size());
    }

    void setNumber(CellAddress cell, double number) {
        // The text is formatted now, so text() shows exactly what save() will write.
        edits_[cell] = number;
        editedText_[cell] = formatNumberForTable(number, locale_);
    }

    CellRange usedRange() const {
        const auto& records = table_.records();
        std::int32_t rows = static_cast<std::int32_t>(records.size());
        std::int32_t columns = 0;
        for (const auto& record : records)
            columns = std::max(columns, static_cast<std::int32_t>(record.fields.size()));
        for (const auto& [cell, number] : edits_) {
            rows = std::max(rows, cell.row);
            columns = std::max(columns, cell.column);
        }
        // Trailing empty lines and fields store nothing; they do not widen the range.
        return {{1, 1}, {std::max(rows, 1), std::max(columns, 1)}};
    }

    const CsvTable& table() const { return table_; }
    const std::map<CellAddress, double>& edits() const { return edits_; }
    const numfmt::NumberLocale& locale() const { return locale_; }

  private:
    std::filesystem::path path_;
    numfmt::NumberLocale locale_;
    CsvTable table_;
    std::map<CellAddress, double> edits_;
    std::map<CellAddress, std::string> editedText_;
    CsvWorksheet sheet_;
};

std::string CsvWorksheet::name() const {
    return platform::utf8(book_.path().stem());
}

CellRange CsvWorksheet::usedRange() const {
    return book_.usedRange();
}

std::string CsvWorksheet::text(CellAddress cell) const {
    const std::string* stored = book_.storedText(cell);
    return stored ? *stored : std::string();
}

CellValue CsvWorksheet::value(CellAddress cell) const {
    // A pending edit is a Number even where the old field held text.
    if (const auto edit = book_.edits().find(cell); edit != book_.edits().end())
        return {CellKind::Number, edit->second, {}};
    const std::string* stored = book_.storedText(cell);
    if (!stored || stored->empty()) return {};
    // Text that reads as a number under the workbook's locale is a Number; any other non-empty
    // text is Text carrying the string.
    if (const auto number = numfmt::readNumericText(*stored, book_.locale()))
        return {CellKind::Number, *number, {}};
    return {CellKind::Text, 0.0, *stored};
}

void CsvWorksheet::setValue(CellAddress cell, double number) {
    // The limits are those of cell_reference.h; a rejected write records nothing, and the
    // open-quote rule is checked only after the bounds.
    if (cell.row < 1 || cell.row > kMaxRows || cell.column < 1 || cell.column > kMaxColumns)
        throw AutomationError("Cannot write cell " + std::to_string(cell.row) + "," +
                              std::to_string(cell.column) + " of " + quoted(book_.path()) +
                              ": outside the sheet.");
    if (book_.addsAfterOpenQuote(cell))
        throw AutomationError("Cannot write cell " + formatCellAddress(cell) + " of " +
                              quoted(book_.path()) +
                              ": the file ends inside a quoted field that is never closed, so "
                              "nothing can be added after it. Close the quote and try again.");
    book_.setNumber(cell, number);
}

void CsvWorksheet::forEachStoredCell(const CellRange& range,
                                     const std::function<void(CellAddress)>& visit) {
    // Addresses are collected first: visit may write cells, which must not disturb the walk.
    std::vector<CellAddress> cells;
    const auto& records = book_.table().records();
    // The walk is clipped to the table: a range reaching past the data visits only existing
    // records and fields, and the min is taken in 64 bits so records.size() is compared without
    // narrowing.
    const auto lastRow = std::min<std::int64_t>(range.last.row, records.size());
    for (std::int32_t row = range.first.row; row <= lastRow; ++row) {
        const auto& fields = records[static_cast<std::size_t>(row - 1)].fields;
        const auto lastColumn = std::min<std::int64_t>(range.last.column, fields.size());
        for (std::int32_t column = range.first.column; column <= lastColumn; ++column) {
            if (!fields[static_cast<std::size_t>(column - 1)].text.empty())
                cells.push_back({row, column});
        }
    }
    for (const auto& [cell, number] : book_.edits()) {
        if (range.contains(cell) && !book_.storedText(cell)) cells.push_back(cell);
    }
    // Sorting by the CellAddress ordering (row, then column) gives a row-major visit order, and
    // unique drops any address collected by both loops.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    for (const CellAddress cell : cells)
        visit(cell);
}

class CsvApplication final : public WorkbookListApplication {
  public:
    explicit CsvApplication(numfmt::NumberLocale locale) : locale_(std::move(locale)) {}

    std::string name() const override { return "built-in text table engine"; }

    Workbook& open(const std::filesystem::path& path) override {
        // The workbook is passed to adopt, inherited from WorkbookListApplication, and callers use
        // the reference it returns; each workbook copies the locale.
        return adopt(std::make_unique<CsvWorkbook>(path, locale_));
    }

  private:
    numfmt::NumberLocale locale_;
};

} // namespace

std::unique_ptr<Application> makeCsvApplication(numfmt::NumberLocale locale) {
    // The locale is moved into the application, which copies it into every workbook it opens.
    return std::make_unique<CsvApplication>(std::move(locale));
}

} // namespace brindlemark::spreadsheet::csv
