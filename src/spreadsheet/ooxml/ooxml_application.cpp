#include "ooxml_application.h"

#include "ooxml_workbook.h"
#include "spreadsheet/workbook_list_application.h"

namespace brindlemark::spreadsheet::ooxml {
namespace {

class OoxmlApplication final : public WorkbookListApplication {
  public:
    OoxmlApplication(numfmt::NumberLocale locale, FormulaCalculator* calculator,
                     std::optional<CheckedFile> checked)
        : locale_(std::move(locale)), calculator_(calculator), checked_(std::move(checked)) {}

    std::string name() const override { return "built-in OOXML engine"; }

    Workbook& open(const std::filesystem::path& path) override {
        return adopt(std::make_unique<OoxmlWorkbook>(
            path, locale_, calculator_,
            checked_ && checked_->path == path ? std::optional(checked_->kind) : std::nullopt));
    }

  private:
    numfmt::NumberLocale locale_;
    FormulaCalculator* calculator_;
    std::optional<CheckedFile> checked_;
};

} // namespace

std::unique_ptr<Application> makeOoxmlApplication(const numfmt::NumberLocale& locale,
                                                  FormulaCalculator* calculator,
                                                  std::optional<CheckedFile> checked) {
    return std::make_unique<OoxmlApplication>(locale, calculator, std::move(checked));
}

} // namespace brindlemark::spreadsheet::ooxml
