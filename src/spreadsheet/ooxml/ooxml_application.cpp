#include "ooxml_application.h"

#include "ooxml_workbook.h"

#include <vector>

namespace brindlemark::spreadsheet::ooxml {
namespace {

class OoxmlApplication final : public Application {
  public:
    explicit OoxmlApplication(numfmt::NumberLocale locale) : locale_(std::move(locale)) {}

    std::string name() const override { return "built-in OOXML engine"; }

    Workbook& open(const std::filesystem::path& path) override {
        workbooks_.push_back(std::make_unique<OoxmlWorkbook>(path, locale_));
        return *workbooks_.back();
    }

    std::size_t workbookCount() const override { return workbooks_.size(); }

    Workbook& workbook(std::size_t index) override {
        if (index >= workbooks_.size()) {
            throw AutomationError("The " + name() + " has no open workbook number " +
                                  std::to_string(index + 1));
        }
        return *workbooks_[index];
    }

    // Closes every workbook without saving.
    void quit() override { workbooks_.clear(); }

  private:
    numfmt::NumberLocale locale_;
    std::vector<std::unique_ptr<OoxmlWorkbook>> workbooks_;
};

} // namespace

std::unique_ptr<Application> makeOoxmlApplication(const numfmt::NumberLocale& locale) {
    return std::make_unique<OoxmlApplication>(locale);
}

} // namespace brindlemark::spreadsheet::ooxml
