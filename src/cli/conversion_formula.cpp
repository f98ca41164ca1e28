#include "cli/conversion_formula.h"

#include <charconv>

namespace brindlemark::cli {
namespace {

// The shortest decimal text that reads back as the same double.
std::string shortest(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

} // namespace

std::string conversionFormula(const conversion::ConversionEntry& entry) {
    using enum conversion::OperationKind;
    switch (entry.kind) {
    case Factor:
        return "× " + shortest(conversion::effectiveFactor(entry));
    case ReciprocalFactor:
        // Applied as a product with 1 / c rounded to 15 digits; the divisor is said beside.
        return "× " + shortest(conversion::effectiveFactor(entry)) + " (÷ " +
               shortest(entry.constant) + ")";
    case CelsiusToFahrenheit:
        return "°F = °C × 9 ÷ 5 + 32";
    case FahrenheitToCelsius:
        return "°C = (°F − 32) × 5 ÷ 9";
    }
    return {};
}

} // namespace brindlemark::cli
