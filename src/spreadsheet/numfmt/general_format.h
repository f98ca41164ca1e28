#pragma once
// The General display of a number: what a cell shows before anyone chose a format.

#include "number_locale.h"

#include <string>

namespace brindlemark::numfmt::detail {

// Appends the General text of value: at most 11 characters besides the minus sign,
// rounded to fit, scientific for magnitudes from 1E+11 and below 1E-04, no trailing zeros.
void appendGeneral(std::string& out, double value, const NumberLocale& locale);

} // namespace brindlemark::numfmt::detail
