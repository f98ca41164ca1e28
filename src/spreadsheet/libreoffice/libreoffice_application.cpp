#include "spreadsheet/libreoffice/libreoffice_application.h"

#include "spreadsheet/libreoffice/calc_workbook.h"
#include "spreadsheet/libreoffice/office_process.h"

#include <vector>

namespace brindlemark::spreadsheet::libreoffice {

namespace {

class LibreOfficeApplication final : public Application {
  public:
    explicit LibreOfficeApplication(std::shared_ptr<OfficeProcess> office)
        : office_(std::move(office)) {}
    ~LibreOfficeApplication() override { quit(); }

    std::string name() const override { return "LibreOffice Calc"; }

    Workbook& open(const std::filesystem::path& path) override {
        if (!office_->alive())
            throw AutomationError("Cannot open \"" + path.string() + "\": LibreOffice " +
                                  office_->exitDescription() + " before the file was opened.");
        workbooks_.push_back(std::make_unique<CalcWorkbook>(office_, path));
        return *workbooks_.back();
    }
    std::size_t workbookCount() const override { return workbooks_.size(); }
    Workbook& workbook(std::size_t index) override {
        if (index >= workbooks_.size())
            throw AutomationError("There is no open workbook number " + std::to_string(index + 1) +
                                  ".");
        return *workbooks_[index];
    }
    // Closing without storing discards every write still buffered.
    void quit() override { workbooks_.clear(); }

  private:
    std::shared_ptr<OfficeProcess> office_;
    std::vector<std::unique_ptr<CalcWorkbook>> workbooks_;
};

} // namespace

std::unique_ptr<Application> makeLibreOfficeApplication(std::shared_ptr<OfficeProcess> office) {
    return std::make_unique<LibreOfficeApplication>(std::move(office));
}

} // namespace brindlemark::spreadsheet::libreoffice
