#include "ooxml_application.h"

#include "ooxml_workbook.h"
#include "spreadsheet/workbook_list_application.h"

namespace brindlemark::spreadsheet::ooxml {
namespace {

class OoxmlApplication final : public WorkbookListApplication {
  public:
    explicit OoxmlApplication(numfmt::NumberLocale locale) : locale_(std::move(locale)) {}

    std::string name() const override { return "built-in OOXML engine"; }

    Workbook& open(const std::filesystem::path& path) override {
        return adopt(std::make_unique<OoxmlWorkbook>(path, locale_));
    }

  private:
    numfmt::NumberLocale locale_;
};

} // namespace

std::unique_ptr<Application> makeOoxmlApplication(const numfmt::NumberLocale& locale) {
    return std::make_unique<OoxmlApplication>(locale);
}

} // namespace brindlemark::spreadsheet::ooxml
