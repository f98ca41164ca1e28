#include "general_format.h"

#include "decimal_digits.h"

#include <cmath>
#include <cstdlib>

namespace brindlemark::numfmt::detail {

namespace {

constexpr int kGeneralWidth = 11;

void appendDecimal(std::string& out, const DecimalDigits& number, const NumberLocale& locale) {
    if (number.pointPosition <= 0) {
        out += '0';
    } else {
        for (int power = number.pointPosition - 1; power >= 0; --power)
            out += number.digitAt(power);
    }
    if (number.count > number.pointPosition) {
        out += locale.decimalSeparator;
        for (int power = -1; power >= number.pointPosition - number.count; --power)
            out += number.digitAt(power);
    }
}

void appendScientific(std::string& out, DecimalDigits number, const NumberLocale& locale) {
    // "d.dddddE+XX" fills the width; a three-digit exponent costs one mantissa digit.
    int exponent = number.pointPosition - 1;
    int significant = (std::abs(exponent) >= 100) ? 5 : 6;
    roundToSignificant(number, significant);
    exponent = number.pointPosition - 1;
    out += number.digits[0];
    if (number.count > 1) {
        out += locale.decimalSeparator;
        out.append(number.digits.data() + 1, static_cast<std::size_t>(number.count - 1));
    }
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    int magnitude = std::abs(exponent);
    if (magnitude >= 100) out += static_cast<char>('0' + magnitude / 100);
    out += static_cast<char>('0' + magnitude / 10 % 10);
    out += static_cast<char>('0' + magnitude % 10);
}

} // namespace

void appendGeneral(std::string& out, double value, const NumberLocale& locale) {
    if (std::isnan(value)) {
        out += "#NUM!";
        return;
    }
    DecimalDigits number = decimalDigitsOf(value);
    if (number.isZero()) {
        out += '0';
        return;
    }
    if (value < 0) out += '-';

    // Decimal form: the integer digits, a decimal separator and as many decimals as fit.
    if (number.pointPosition >= -4 && number.pointPosition <= kGeneralWidth) {
        DecimalDigits decimal = number;
        int integerWidth = decimal.pointPosition > 0 ? decimal.pointPosition : 1;
        int decimals = kGeneralWidth - integerWidth - 1;
        roundToDecimals(decimal, decimals < 0 ? 0 : decimals);
        // Rounding may carry into a new integer digit (99999999999.7) or lift a tiny
        // value to a larger one; the decimal form stands only while it still fits.
        if (!decimal.isZero() && decimal.pointPosition >= -3 &&
            decimal.pointPosition <= kGeneralWidth) {
            appendDecimal(out, decimal, locale);
            return;
        }
    }
    appendScientific(out, number, locale);
}

} // namespace brindlemark::numfmt::detail
