#pragma once
// Whether a displayed text reads as a number under the user's regional settings, and which
// number it shows: "1,234.5" -> 1234.5, "($12.50)" -> -12.5, "2,5" under a decimal comma -> 2.5.
// Percentages, dates, fractions, words, TRUE/FALSE, error values and "" are not numbers.

#include "number_locale.h"

#include <optional>
#include <string_view>

namespace brindlemark::numfmt {

std::optional<double> readNumericText(std::string_view text, const NumberLocale& locale);

inline bool isNumericText(std::string_view text, const NumberLocale& locale) {
    return readNumericText(text, locale).has_value();
}

} // namespace brindlemark::numfmt
