#pragma once
// The 38 unit conversions, in the order the conversion chooser lists them. A conversion is
// picked by its position in that order (0-37); any other position picks none.

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace brindlemark::conversion {

inline constexpr int kConversionCount = 38;

enum class OperationKind { Factor, ReciprocalFactor, CelsiusToFahrenheit, FahrenheitToCelsius };

struct ConversionEntry {
    std::string_view name;
    OperationKind kind;
    double constant; // c of x * c or x * (1 / c); unused by the temperature formulas
};

// Thrown when a result does not fit a double (for example 1E+308 inches in centimetres).
class OverflowError : public std::runtime_error {
  public:
    OverflowError() : std::runtime_error("Overflow") {}
};

const std::array<ConversionEntry, kConversionCount>& conversionTable();

// The entry at a chooser position, or nothing for -1 and every other position outside 0-37.
const ConversionEntry* conversionAt(int position);

// The position of a name exactly as the chooser shows it, or -1.
int conversionPosition(std::string_view name);

// The factor as it takes part in the product: c, or 1 / c rounded to 15 significant digits.
double effectiveFactor(const ConversionEntry& entry);

// Converts x; nothing when the position picks no conversion. Throws OverflowError when the
// result is not a finite double.
std::optional<double> applyConversion(int position, double x);

} // namespace brindlemark::conversion
