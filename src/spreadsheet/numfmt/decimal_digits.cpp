#include "decimal_digits.h"

#include <charconv>
#include <cmath>

namespace brindlemark::numfmt::detail {

namespace {

void dropTrailingZeros(DecimalDigits& number) {
    while (number.count > 0 && number.digits[static_cast<std::size_t>(number.count - 1)] == '0')
        --number.count;
}

// Keeps the first `keep` digits, rounding on the next one.
void keepLeadingDigits(DecimalDigits& number, int keep) {
    if (keep >= number.count) return;
    if (keep < 0) {
        number.count = 0;
        return;
    }
    bool roundUp = number.digits[static_cast<std::size_t>(keep)] >= '5';
    number.count = keep;
    if (roundUp) {
        int index = keep - 1;
        while (index >= 0 && number.digits[static_cast<std::size_t>(index)] == '9') {
            number.digits[static_cast<std::size_t>(index)] = '0';
            --index;
        }
        if (index >= 0) {
            ++number.digits[static_cast<std::size_t>(index)];
        } else {
            // 9.99 -> 10.0: every kept digit carried over into a new leading 1.
            number.digits[0] = '1';
            number.count = 1;
            ++number.pointPosition;
        }
    }
    dropTrailingZeros(number);
}

} // namespace

DecimalDigits decimalDigitsOf(double value) {
    DecimalDigits number;
    value = std::fabs(value);
    if (value == 0.0 || !std::isfinite(value)) return number;
    // "d.dddddddddddddde+XX": 15 significant digits.
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14);
    const char* cursor = text;
    for (; cursor != result.ptr && *cursor != 'e'; ++cursor) {
        if (*cursor >= '0' && *cursor <= '9')
            number.digits[static_cast<std::size_t>(number.count++)] = *cursor;
    }
    int exponent = 0;
    if (cursor != result.ptr) {
        ++cursor;
        if (*cursor == '+') ++cursor;
        std::from_chars(cursor, result.ptr, exponent);
    }
    number.pointPosition = exponent + 1;
    dropTrailingZeros(number);
    return number;
}

void roundToDecimals(DecimalDigits& number, int decimals) {
    keepLeadingDigits(number, number.pointPosition + decimals);
}

void roundToSignificant(DecimalDigits& number, int significant) {
    keepLeadingDigits(number, significant);
}

} // namespace brindlemark::numfmt::detail
