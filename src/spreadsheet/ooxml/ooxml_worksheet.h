#pragma once
// A worksheet of a workbook read by the built-in engine.

#include "spreadsheet/automation.h"
#include "workbook_context.h"
#include "worksheet_part.h"

#include <optional>
#include <string>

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

    const std::string& partName() const { return partName_; }
    bool modified() const { return part_ && part_->modified(); }
    std::string savedBytes() const { return part().splicedBytes(); }
    // After a save: the part as written, indexed again on first use.
    void replaceBytes(std::string bytes);

  private:
    const WorksheetPart& part() const;
    WorksheetPart& part();
    std::string refusal(CellAddress cell, const std::string& reason) const;
    CellValue valueOf(const CellRecord& cell) const;
    // The item a shared-string cell points at; nullptr for an index out of range.
    const std::string& sharedStringOf(const CellRecord& cell) const;

    WorkbookContext& context_;
    std::string name_;
    bool hidden_;
    std::string partName_;
    mutable std::optional<WorksheetPart> part_;
    mutable std::string pendingBytes_;
};

} // namespace brindlemark::spreadsheet::ooxml
