#pragma once
// A workbook file (.xlsx, .xlsm, .xltx, .xltm) read and written by the built-in engine.

#include "ooxml_worksheet.h"
#include "spreadsheet/automation.h"
#include "spreadsheet/file_kind.h"
#include "workbook_context.h"
#include "zip_package.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindlemark::spreadsheet::ooxml {

class OoxmlWorkbook final : public Workbook {
  public:
    // Throws AutomationError naming the file and the cause.
    // calculator computes formula results (may be null: results then cannot be refreshed,
    // which warnings() reports).
    // kind is the file's kind when it was already found; else the file is sniffed here.
    OoxmlWorkbook(const std::filesystem::path& path, const numfmt::NumberLocale& locale,
                  FormulaCalculator* calculator = nullptr,
                  std::optional<FileKind> kind = std::nullopt);

    std::filesystem::path path() const override { return context_->path; }
    std::size_t worksheetCount() const override { return worksheets_.size(); }
    Worksheet& worksheet(std::size_t index) override;
    // When the active tab is a chart sheet there is no active worksheet: both throw
    // AutomationError, as a scan of the active sheet cannot work on a chart.
    Worksheet& activeSheet() override;
    std::size_t activeSheetIndex() const override;
    bool modified() const override;
    void save() override;
    std::vector<std::string> warnings() const override { return warnings_; }

  private:
    void load();
    void loadSheets(const std::string& workbookPart, const std::string& workbookBytes);
    PackageChanges collectChanges() const;
    void computeMissingResults();
    void refreshFormulaResults(PackageChanges& changes);
    FormulaResults calculate(const PackageChanges& changes) const;

    std::unique_ptr<WorkbookContext> context_;
    std::unique_ptr<ZipPackage> package_;
    std::string workbookPart_;
    std::vector<std::unique_ptr<OoxmlWorksheet>> worksheets_;
    std::optional<std::size_t> activeWorksheet_;
    std::string activeTabName_;
    std::vector<std::string> warnings_;
};

} // namespace brindlemark::spreadsheet::ooxml
