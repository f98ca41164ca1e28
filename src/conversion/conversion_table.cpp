/*
 * Holds the unit conversions in the order the chooser lists them, finds one by position or by
 * exact name, and applies it to a number. Most entries multiply by a constant. Reciprocal entries
 * multiply by 1 / c, rounded to 15 significant digits first. The two temperature entries use their
 * own formulas. Every result passes through a finiteness check, so a conversion either yields a
 * finite double or throws OverflowError.
 */
#include "conversion/conversion_table.h"

#include <charconv>
#include <cmath>

namespace brindlemark::conversion {
namespace {

using enum OperationKind;

// An entry's index here is its chooser position. conversionPosition compares names byte for byte,
// so a caller must spell a name exactly as it is written here, "Celcius" included.
constexpr std::array<ConversionEntry, kConversionCount> kTable{{
    {"Inch To Centimeter", Factor, 2.54},
    {"Centimeter To Inch", ReciprocalFactor, 2.54},
    {"Inch To Millimeter", Factor, 25.4},
    {"Millimeter To Inch", ReciprocalFactor, 25.4},
    {"Mile To Kilometer", Factor, 1.609344},
    {"Kilometer To Mile", ReciprocalFactor, 1.609344},
    {"Meter To Yard", Factor, 1.0936},
    {"Yard To Meter", ReciprocalFactor, 1.0936},
    {"Feet To Inch", Factor, 12},
    {"Inch To Feet", ReciprocalFactor, 12},
    {"Yard To Feet", Factor, 3},
    {"Feet To Yard", ReciprocalFactor, 3},
    {"Mile To Feet", Factor, 5280},
    {"Feet To Mile", ReciprocalFactor, 5280},
    {"Feet To Centimeter", Factor, 30.48},
    {"Centimeter To Feet", ReciprocalFactor, 30.48},
    {"Meter To Feet", Factor, 3.2808},
    {"Feet To Meter", ReciprocalFactor, 3.2808},
    // The one pair that runs the other way round: inches to metres divides by 39.37.
    {"Inch To Meter", ReciprocalFactor, 39.37},
    {"Meter To Inch", Factor, 39.37},
    {"Pound To Kilogram", Factor, 0.45359237},
    {"Kilogram To Pound", ReciprocalFactor, 0.45359237},
    {"Fluid Ounce To Milliliter", Factor, 29.5735297},
    {"Milliliter To Fluid Ounce", ReciprocalFactor, 29.5735297},
    {"Ounce To Gram", Factor, 28.34952},
    {"Gram To Ounce", ReciprocalFactor, 28.34952},
    {"Pound To Ounce", Factor, 16},
    {"Ounce To Pound", ReciprocalFactor, 16},
    {"Ton To Pound", Factor, 2000},
    {"Pound To Ton", ReciprocalFactor, 2000},
    {"English Ton To Metric Ton", Factor, 1.016},
    {"Metric Ton To English Ton", ReciprocalFactor, 1.016},
    {"Quart To Liter", Factor, 0.946352946},
    {"Liter To Quart", ReciprocalFactor, 0.946352946},
    {"Gallon To Liter", Factor, 3.785411784},
    {"Liter To Gallon", ReciprocalFactor, 3.785411784},
    {"Celcius To Fahrenheit", CelsiusToFahrenheit, 0},
    {"Fahrenheit To Celcius", FahrenheitToCelsius, 0},
}};

// A factor takes part in the product as its 15-significant-digit decimal text reads back.
double roundedToFifteenDigits(double value) {
    // 32 bytes hold 15 significant digits plus sign, point and exponent. For 2.54, 1 / 2.54 =
    // 0.3937007874015748... is written as "0.393700787401575" and read back as that number.
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    // Starts as the unrounded value, so a failed read leaves 1 / c as it was.
    double rounded = value;
    std::from_chars(text, written.ptr, rounded);
    return rounded;
}

double checked(double result) {
    // Rejects both infinity and NaN. For example, 1.7E+308 feet times 12 overflows to infinity and
    // throws instead of being written to a cell.
    if (!std::isfinite(result)) throw OverflowError();
    return result;
}

} // namespace

const std::array<ConversionEntry, kConversionCount>& conversionTable() {
    return kTable;
}

const ConversionEntry* conversionAt(int position) {
    // Checked before the cast, since a negative int would otherwise wrap to a huge index.
    if (position < 0 || position >= kConversionCount) return nullptr;
    return &kTable[static_cast<std::size_t>(position)];
}

int conversionPosition(std::string_view name) {
    // Linear search returning the first exact, case-sensitive match.
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (kTable[i].name == name) return static_cast<int>(i);
    return -1;
}

double effectiveFactor(const ConversionEntry& entry) {
    switch (entry.kind) {
    case Factor:
        return entry.constant;
    case ReciprocalFactor:
        return roundedToFifteenDigits(1.0 / entry.constant);
    // Reached only for the temperature kinds, which applyConversion handles before calling this.
    default:
        return 1.0;
    }
}

std::optional<double> applyConversion(int position, double x) {
    const ConversionEntry* entry = conversionAt(position);
    if (!entry) return std::nullopt;
    switch (entry->kind) {
    // Example: 100 °C gives 1.8 × 100 + 32 = 212. Going the other way, 212 °F gives (212 − 32) ×
    // 5/9 = 100.
    case CelsiusToFahrenheit:
        return checked((9.0 / 5.0) * x + 32.0);
    case FahrenheitToCelsius:
        return checked((x - 32.0) * (5.0 / 9.0));
    default:
        return checked(x * effectiveFactor(*entry));
    }
}

} // namespace brindlemark::conversion
