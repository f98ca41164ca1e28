#pragma once
// A large workbook for the benchmark: rows x columns of mixed numbers, shared strings and
// styles, the way a measurement log exported from a spreadsheet looks.

#include <filesystem>

namespace brindlemark::bench {

void writeLargeWorkbook(const std::filesystem::path& path, int rows, int columns);

} // namespace brindlemark::bench
