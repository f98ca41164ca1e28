// libFuzzer target: the numeric-text test (readNumericText) on the input as a displayed
// text, under each of the fuzz locales. Besides crashes it checks what every caller relies
// on: a text that reads as a number gives a finite number, and never a negative zero.

#include "fuzz_locales.h"
#include "spreadsheet/numfmt/numeric_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace brindlemark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const numfmt::NumberLocale& locale : fuzz::fuzzLocales()) {
        const auto number = numfmt::readNumericText(text, locale);
        if (!number) continue;
        if (!std::isfinite(*number) || (*number == 0.0 && std::signbit(*number))) {
            std::fprintf(stderr, "readNumericText gave %g under decimal \"%s\"\n", *number,
                         locale.decimalSeparator.c_str());
            std::abort();
        }
    }
    return 0;
}
