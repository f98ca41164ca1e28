#pragma once
// A large workbook for the benchmark: rows x columns of mixed numbers, shared strings and
// styles, the way a measurement log exported from a spreadsheet looks.

#include <filesystem>

namespace brindlemark::bench {

// With formulas, every tenth column (I, S, ...) holds =A<row>*2 with its stored result.
void writeLargeWorkbook(const std::filesystem::path& path, int rows, int columns,
                        bool withFormulas = false);

// Whether a column of that workbook holds formulas.
inline bool isFormulaColumn(int column) {
    return column % 10 == 9;
}

} // namespace brindlemark::bench
