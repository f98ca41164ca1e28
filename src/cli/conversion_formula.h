#pragma once
// How --list shows what a conversion does: the factor a value is multiplied by, as the
// conversion applies it, or the formula of a temperature conversion.

#include "conversion/conversion_table.h"

#include <string>

namespace brindlemark::cli {

// "× 2.54"; for a conversion that divides, "× 0.393700787401575 (÷ 2.54)"; for the
// temperatures "°F = °C × 9 ÷ 5 + 32" and "°C = (°F − 32) × 5 ÷ 9".
std::string conversionFormula(const conversion::ConversionEntry& entry);

} // namespace brindlemark::cli
