#pragma once
// xl/calcChain.xml lists the formula cells in calculation order. Once a formula is
// overwritten, its entry would point at a constant, and applications then report the file
// as damaged. The chain is only a cache that applications rebuild, so it is dropped with
// its relationship and its content type.

#include "zip_package.h"

#include <string>

namespace brindlemark::spreadsheet::ooxml {

// Adds the removal of the chain to changes; nothing when the workbook has none.
void dropCalcChain(const ZipPackage& package, const std::string& workbookPart,
                   PackageChanges& changes);

} // namespace brindlemark::spreadsheet::ooxml
