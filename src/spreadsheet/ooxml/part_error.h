#pragma once
// A fault inside one package part. The workbook turns it into an AutomationError that
// names the file as well.

#include <stdexcept>
#include <string>

namespace brindlemark::spreadsheet::ooxml {

class PartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace brindlemark::spreadsheet::ooxml
