#pragma once
// A non-negative number as its decimal digits, the form every display rule rounds on.
// Spreadsheets keep 15 significant digits, so a double is first cut to those: 2.675 is
// shown rounded from 2.67500000000000, never from its binary neighbour 2.67499999...

#include <array>

namespace brindlemark::numfmt::detail {

struct DecimalDigits {
    // Significant digits '0'..'9' without leading or trailing zeros; the value is
    // 0.d0d1d2... times 10^pointPosition. Zero has no digits.
    std::array<char, 20> digits{};
    int count = 0;
    int pointPosition = 0;

    bool isZero() const { return count == 0; }
    // The digit at a place counted from the decimal point: 0 is the units digit,
    // 1 the tens, -1 the tenths; '0' outside the stored digits.
    char digitAt(int power) const {
        int index = pointPosition - 1 - power;
        return index >= 0 && index < count ? digits[static_cast<std::size_t>(index)] : '0';
    }
    // How many digits the integer part has (0 for a value below 1).
    int integerDigitCount() const { return isZero() ? 0 : (pointPosition > 0 ? pointPosition : 0); }
};

// The magnitude of value with 15 significant digits.
DecimalDigits decimalDigitsOf(double value);

// Rounds half away from zero so that no digit is left below 10^-decimals.
void roundToDecimals(DecimalDigits& number, int decimals);
// Rounds half away from zero to at most the given number of significant digits.
void roundToSignificant(DecimalDigits& number, int significant);

} // namespace brindlemark::numfmt::detail
