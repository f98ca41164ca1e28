#pragma once
// What every engine's application has in common: the workbooks it opened, in opening order,
// all closed without saving when it quits.

#include "spreadsheet/automation.h"

#include <memory>
#include <string>
#include <vector>

namespace brindlemark::spreadsheet {

class WorkbookListApplication : public Application {
  public:
    std::size_t workbookCount() const override { return workbooks_.size(); }

    Workbook& workbook(std::size_t index) override {
        if (index >= workbooks_.size())
            throw AutomationError("The " + name() + " has no open workbook number " +
                                  std::to_string(index + 1) + ".");
        return *workbooks_[index];
    }

    // Closing without storing discards every change not saved.
    void quit() override { workbooks_.clear(); }

  protected:
    // Keeps an opened workbook as the last one.
    Workbook& adopt(std::unique_ptr<Workbook> workbook) {
        workbooks_.push_back(std::move(workbook));
        return *workbooks_.back();
    }

  private:
    std::vector<std::unique_ptr<Workbook>> workbooks_;
};

} // namespace brindlemark::spreadsheet
