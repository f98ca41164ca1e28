// libFuzzer target: compiling a format code and showing values with it.
// Input: 8 bytes of a double (little-endian bits), one byte of options (locale, 1904 date
// system), then the format code up to a NUL byte; what follows the NUL is a cell text for
// formatText. The value is also shown negated and as a thousandth, which reaches the other
// sections of a code and the time of day.

#include "fuzz_locales.h"
#include "spreadsheet/numfmt/number_format.h"

#include <cstdint>
#include <cstring>
#include <string_view>

using namespace brindlemark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = sizeof(double) + 1;
    if (size < kHeader) return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    const std::uint8_t options = data[sizeof value];
    const auto& locale = fuzz::fuzzLocale(options & 0x3);
    const auto dates =
        (options & 0x4) != 0 ? numfmt::DateSystem::Date1904 : numfmt::DateSystem::Date1900;

    std::string_view rest(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);
    const std::size_t nul = rest.find('\0');
    const std::string_view code = rest.substr(0, nul);
    const std::string_view text = nul == std::string_view::npos ? rest : rest.substr(nul + 1);

    const numfmt::NumberFormat format = numfmt::NumberFormat::compile(code);
    (void)format.kind();
    for (const double shown : {value, -value, value / 1000})
        (void)format.format(shown, locale, dates);
    (void)format.formatText(text);
    return 0;
}
