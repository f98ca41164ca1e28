#include "spreadsheet/csv/csv_application.h"

#include <array>
#include <charconv>
#include <cmath>

namespace brindlemark::spreadsheet::csv {

std::string formatNumberForTable(double number, const numfmt::NumberLocale& locale) {
    if (number == 0.0) number = 0.0; // no "-0"
    std::array<char, 64> buffer{};
    const double magnitude = std::fabs(number);
    // Plain digits for everyday magnitudes; exponent notation only where plain digits
    // would run to dozens of zeros.
    const auto format = (magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e16))
                            ? std::chars_format::fixed
                            : std::chars_format::scientific;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, format);
    std::string text(buffer.data(), result.ptr);
    if (const auto point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, locale.decimalSeparator);
    return text;
}

} // namespace brindlemark::spreadsheet::csv
