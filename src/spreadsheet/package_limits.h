#pragma once
// How far a zip package may inflate. A real workbook's parts stay far below it; a zip bomb
// (a few megabytes that inflate to many gigabytes) is refused before memory is taken for it,
// whichever engine would read it.

#include <cstdint>

namespace brindlemark::spreadsheet {

inline constexpr std::uint64_t kLargestPackageExpansion = std::uint64_t{2} << 30;

} // namespace brindlemark::spreadsheet
