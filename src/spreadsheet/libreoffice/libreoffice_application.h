#pragma once
// LibreOffice Calc behind the automation interface. Workbooks are loaded hidden into a
// shared office process; quitting the application closes its workbooks without storing
// them and leaves the process to its owner.

#include "spreadsheet/automation.h"

#include <memory>

namespace brindlemark::spreadsheet::libreoffice {

class OfficeProcess;

std::unique_ptr<Application> makeLibreOfficeApplication(std::shared_ptr<OfficeProcess> office);

} // namespace brindlemark::spreadsheet::libreoffice
