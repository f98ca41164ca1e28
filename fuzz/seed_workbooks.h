#pragma once
// Seed workbooks for fuzz_ooxml_workbook, written by the tests' workbook builder and the
// sample writer: each as a zip file and as a part list (see part_list.h).

#include <filesystem>

namespace brindlemark::fuzz {

void writeWorkbookSeeds(const std::filesystem::path& out);

} // namespace brindlemark::fuzz
