#pragma once
// Splits a format code into sections and each section into raw tokens, before their
// roles (integer digit, minute or month, grouping or scaling comma) are known.

#include "format_code.h"

#include <string>
#include <string_view>
#include <vector>

namespace brindlemark::numfmt::detail {

enum class RawKind : std::uint8_t {
    Literal,
    Placeholder, // 0 # ?
    Digit,       // 1-9 written without quotes (a fixed denominator)
    Dot,
    Comma,
    Slash,
    Percent,
    ExponentMark, // symbol E or e, sign + or -
    At,
    General,
    DateLetter, // symbol y m d h s e (lower case), width = run length
    AmPm,       // text: "AM/PM" or "A/P" as written
    Elapsed,    // symbol h m s, width = letters inside the brackets
};

struct RawToken {
    RawKind kind = RawKind::Literal;
    char symbol = 0;
    char sign = 0;
    int width = 0;
    std::string text; // literal text, or the code as written
};

struct LexedSection {
    std::vector<RawToken> tokens;
    Condition condition;
};

// At most four sections; separators inside quotes, brackets and escapes do not count.
std::vector<std::string_view> splitSections(std::string_view code);
LexedSection lexSection(std::string_view section);

} // namespace brindlemark::numfmt::detail
