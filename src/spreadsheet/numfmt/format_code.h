#pragma once
// The compiled form of a format code: its sections, each a list of tokens ready to render.

#include "number_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemark::numfmt::detail {

enum class TokenKind : std::uint8_t {
    Literal,
    IntegerDigit,     // digit placeholder before the decimal point (or the mantissa's)
    FractionDigit,    // digit placeholder after the decimal point
    ExponentDigit,    // digit placeholder after E+ / E-
    NumeratorDigit,   // digit placeholder of a fraction's numerator
    DenominatorDigit, // digit placeholder of a fraction's denominator, or a fixed digit
    DecimalPoint,
    ExponentMark, // symbol: 'E' or 'e'; width: '+' or '-'
    TextPlaceholder,
    GeneralNumber,
    Year,  // width 2 or 4
    Month, // width 1..5: 1, 01, Jan, January, J
    Day,   // width 1..4: 1, 01, Mon, Monday
    Hour,  // width 1 or 2
    Minute,
    Second,
    SubSecond, // width: decimals shown (1..3)
    AmPm,      // literal holds "AM/PM" or "A/P" as written
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
};

struct Token {
    TokenKind kind = TokenKind::Literal;
    char symbol = 0;          // '0', '#' or '?' for digit placeholders
    std::uint8_t width = 0;   // letter count for date and time parts
    std::uint32_t offset = 0; // literal text: offset and length in Section::literals
    std::uint32_t length = 0;
};

struct Condition {
    enum class Op : std::uint8_t { None, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };
    Op op = Op::None;
    double threshold = 0.0;

    bool present() const { return op != Op::None; }
    bool matches(double value) const;
    // True when only negative numbers can pass.
    bool onlyNegatives() const;
};

enum class SectionKind : std::uint8_t {
    Empty,
    Literal,
    General,
    Number,
    Scientific,
    Fraction,
    DateTime,
    Text
};

struct Section {
    SectionKind kind = SectionKind::Empty;
    std::vector<Token> tokens;
    std::string literals;
    Condition condition;

    // Numbers
    bool grouping = false;
    bool hasPercent = false;
    int decimalShift = 0; // +2 per percent sign, -3 per scaling comma
    int integerDigits = 0;
    int fractionDigits = 0;
    int exponentDigits = 0;
    int numeratorDigits = 0;
    int denominatorDigits = 0;
    int fixedDenominator = 0;
    // Tokens from the numerator to the denominator, blanked when the numerator is 0.
    std::size_t fractionFirstToken = 0;
    std::size_t fractionLastToken = 0;

    // Dates and times
    bool hasDate = false;
    bool hasTime = false;
    bool twelveHour = false;
    int subSecondDigits = 0;

    std::string_view literal(const Token& token) const {
        return std::string_view(literals).substr(token.offset, token.length);
    }
};

struct CompiledFormat {
    std::vector<Section> numberSections; // one to three
    std::optional<Section> textSection;
    FormatKind kind = FormatKind::General;
};

// Never throws: whatever cannot be understood is shown as written or like General.
CompiledFormat parseFormatCode(std::string_view code);

} // namespace brindlemark::numfmt::detail
