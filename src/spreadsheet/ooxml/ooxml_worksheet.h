#pragma once
// A worksheet of a workbook read by the built-in engine.

#include "spreadsheet/automation.h"
#include "workbook_context.h"
#include "worksheet_part.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brindlemark::spreadsheet::ooxml {

class OoxmlWorksheet final : public Worksheet {
  public:
    OoxmlWorksheet(WorkbookContext& context, std::string name, bool hidden, std::string partName,
                   WorksheetPart part);

    std::string name() const override { return name_; }
    bool hidden() const override { return hidden_; }
    CellRange usedRange() const override;
    std::string text(CellAddress cell) const override;
    CellValue value(CellAddress cell) const override;
    void setValue(CellAddress cell, double number) override;
    void forEachStoredCell(const CellRange& range,
                           const std::function<void(CellAddress)>& visit) override;
    bool showsDateOrTime(CellAddress cell) const override;
    std::string unknownTextReason(CellAddress cell) const override;

    // Formula cells saved without a result, which show nothing until computed.
    std::size_t formulasWithoutResult() const;
    // Formula cells whose results are to be computed before they are shown: those without
    // a result, or all of them when the stored results are stale.
    std::size_t formulasToCompute() const;
    // Results computed for those cells; they show them from now on. Without results,
    // reason says why they cannot be known.
    void useComputedResults(const std::vector<FormulaResult>& results);
    void setUnknownResultReason(std::string reason) { unknownResultReason_ = std::move(reason); }
    // Formula cells that still hold their formula (none written over).
    std::size_t remainingFormulaCount() const;
    // Stores the recalculated results of the remaining formula cells where they differ
    // from the stored ones; returns how many changed.
    std::size_t refreshFormulaResults(const std::vector<FormulaResult>& results);

    const std::string& partName() const { return partName_; }
    bool modified() const { return part_ && part_->modified(); }
    std::string savedBytes() const { return part().splicedBytes(); }
    // After a save: the part as written, indexed again on first use.
    void replaceBytes(std::string bytes);

  private:
    const WorksheetPart& part() const;
    WorksheetPart& part();
    std::string refusal(CellAddress cell, const std::string& reason) const;
    // What the cell shows a value of: a computed formula result, else what is stored.
    CellValue valueOf(const CellRecord& cell) const;
    CellValue storedValueOf(const CellRecord& cell) const;
    // The item a shared-string cell points at; nullptr for an index out of range.
    const std::string& sharedStringOf(const CellRecord& cell) const;
    bool needsComputing(const CellRecord& cell) const;

    WorkbookContext& context_;
    std::string name_;
    bool hidden_;
    std::string partName_;
    mutable std::optional<WorksheetPart> part_;
    mutable std::string pendingBytes_;
    std::map<CellAddress, CellValue> computedResults_;
    std::string unknownResultReason_;
};

} // namespace brindlemark::spreadsheet::ooxml
