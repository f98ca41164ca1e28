#pragma once
// The regional settings the fuzz targets read and show numbers under: the US default, a
// decimal comma with dot grouping, and space grouping (the narrow no-break space glibc's
// French locale uses) with a decimal comma.

#include "spreadsheet/numfmt/number_locale.h"

#include <array>
#include <cstddef>

namespace brindlemark::fuzz {

inline const std::array<numfmt::NumberLocale, 3>& fuzzLocales() {
    static const std::array<numfmt::NumberLocale, 3> locales = {
        numfmt::NumberLocale{".", ",", "$"},
        numfmt::NumberLocale{",", ".", "\xE2\x82\xAC"},
        numfmt::NumberLocale{",", "\xE2\x80\xAF", "\xE2\x82\xAC"},
    };
    return locales;
}

// A locale picked by a byte of the input, so that the fuzzer can steer it.
inline const numfmt::NumberLocale& fuzzLocale(std::size_t selector) {
    return fuzzLocales()[selector % fuzzLocales().size()];
}

} // namespace brindlemark::fuzz
