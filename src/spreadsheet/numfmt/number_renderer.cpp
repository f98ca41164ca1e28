// Digit placeholders, decimal point, grouping, exponent and fractions.

#include "decimal_digits.h"
#include "general_format.h"
#include "section_renderers.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace brindlemark::numfmt::detail {

namespace {

// The digits of a non-negative integer, right-aligned in the placeholders.
struct IntegerText {
    char digits[24];
    int count = 0;
    // A zero whole part shows through '0' placeholders only; a zero numerator or
    // exponent still shows its digit.
    explicit IntegerText(std::int64_t value, bool zeroHasDigit = true) {
        auto result = std::to_chars(digits, digits + sizeof digits, value);
        count = static_cast<int>(result.ptr - digits);
        if (value == 0 && !zeroHasDigit) count = 0;
    }
    char at(int power) const { return power < count ? digits[count - 1 - power] : '0'; }
};

struct FractionValue {
    std::int64_t whole = 0;
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
};

// The fraction closest to value with a denominator up to maxDenominator, the smallest
// denominator among equally close ones (continued fractions with semiconvergents).
FractionValue closestFraction(double value, std::int64_t maxDenominator) {
    std::int64_t previousNumerator = 0, previousDenominator = 1;
    std::int64_t numerator = 1, denominator = 0;
    double rest = value;
    // Numerators grow with the value times the denominator; one that would not fit in 64
    // bits ends the search with the last convergent, far closer than the digits shown.
    const auto numeratorFits = [&](std::int64_t factor) {
        return static_cast<double>(factor) * static_cast<double>(numerator) +
                   static_cast<double>(previousNumerator) <
               9e18;
    };
    for (int step = 0; step < 64; ++step) {
        double integerPart = std::floor(rest);
        if (integerPart > 1e15) break;
        auto a = static_cast<std::int64_t>(integerPart);
        // "a * denominator + previousDenominator > maxDenominator", asked without the
        // product, which can exceed 64 bits.
        if (denominator > 0 && a > (maxDenominator - previousDenominator) / denominator) {
            // The best semiconvergent below the limit may beat the last convergent.
            std::int64_t k = (maxDenominator - previousDenominator) / denominator;
            if (k == 0 || !numeratorFits(k)) break;
            std::int64_t semiNumerator = k * numerator + previousNumerator;
            std::int64_t semiDenominator = k * denominator + previousDenominator;
            double semiError = std::fabs(value - static_cast<double>(semiNumerator) /
                                                     static_cast<double>(semiDenominator));
            double lastError = std::fabs(value - static_cast<double>(numerator) /
                                                     static_cast<double>(denominator));
            if (semiError < lastError) return {0, semiNumerator, semiDenominator};
            break;
        }
        if (!numeratorFits(a)) break;
        std::int64_t nextDenominator = a * denominator + previousDenominator;
        std::int64_t nextNumerator = a * numerator + previousNumerator;
        previousNumerator = numerator;
        previousDenominator = denominator;
        numerator = nextNumerator;
        denominator = nextDenominator;
        double fractional = rest - integerPart;
        if (fractional < 1e-12) break;
        rest = 1.0 / fractional;
    }
    return {0, numerator, denominator};
}

FractionValue fractionOf(double magnitude, const Section& section) {
    FractionValue result;
    double rest = magnitude;
    if (section.integerDigits > 0) {
        result.whole = static_cast<std::int64_t>(std::floor(magnitude));
        rest = magnitude - static_cast<double>(result.whole);
    }
    if (section.fixedDenominator > 0) {
        result.denominator = section.fixedDenominator;
        result.numerator = static_cast<std::int64_t>(std::floor(rest * result.denominator + 0.5));
    } else {
        std::int64_t limit = 1;
        for (int i = 0; i < section.denominatorDigits && i < 9; ++i)
            limit *= 10;
        FractionValue closest = closestFraction(rest, limit - 1);
        result.numerator = closest.numerator;
        result.denominator = closest.denominator;
    }
    if (section.integerDigits > 0 && result.numerator == result.denominator) {
        ++result.whole;
        result.numerator = 0;
    }
    return result;
}

// Over a fixed denominator ("?/16") without a whole part shown, the numerator carries the
// whole number; past 15 digits it is noise just the same.
bool fixedNumeratorFits(double magnitude, const Section& section) {
    return section.fixedDenominator <= 0 || section.integerDigits > 0 ||
           magnitude * section.fixedDenominator < 1e15;
}

class NumberWriter {
  public:
    NumberWriter(std::string& out, const Section& section, const NumberLocale& locale)
        : out_(out), section_(section), locale_(locale) {}

    void writeDecimal(double magnitude) {
        integer_ = decimalDigitsOf(magnitude);
        integer_.pointPosition += section_.decimalShift;
        roundToDecimals(integer_, section_.fractionDigits);
        integerCount_ = integer_.integerDigitCount();
        writeTokens();
    }

    void writeScientific(double magnitude) {
        DecimalDigits mantissa = decimalDigitsOf(magnitude);
        mantissa.pointPosition += section_.decimalShift;
        int exponent = 0;
        if (!mantissa.isZero()) {
            exponent = placeMantissa(mantissa, mantissa.pointPosition - 1);
            int leading = mantissa.pointPosition;
            roundToDecimals(mantissa, section_.fractionDigits);
            // Rounding up gained a digit (9.99 to 10.0): place the rounded value again. It
            // may still fit ("##0.0E+0": 99.995 shows 100.0E+0), or step the exponent.
            if (mantissa.pointPosition > leading)
                exponent = placeMantissa(mantissa, exponent + mantissa.pointPosition - 1);
        }
        integer_ = mantissa;
        integerCount_ = integer_.integerDigitCount();
        exponentNegative_ = exponent < 0;
        exponent_ = IntegerText(exponent < 0 ? -exponent : exponent);
        writeTokens();
    }

    void writeFraction(double magnitude) {
        FractionValue fraction = fractionOf(magnitude, section_);
        wholeText_ = IntegerText(fraction.whole, false);
        numerator_ = IntegerText(fraction.numerator);
        denominator_ = IntegerText(fraction.denominator);
        integerCount_ = wholeText_.count;
        fractionText_ = true;
        // A whole number shows its integer digits and blanks where the fraction would be.
        blankFraction_ = fraction.numerator == 0 && section_.integerDigits > 0;
        if (fraction.numerator == 0 && fraction.whole == 0) forceUnitsZero_ = true;
        writeTokens();
    }

    void writeLiteralsAndGeneral(double magnitude) {
        magnitude_ = magnitude;
        writeTokens();
    }

  private:
    // Puts the decimal point of a mantissa whose leading digit has the given power of ten
    // and returns the exponent shown. With several integer placeholders the exponent is a
    // multiple of their count ("##0.0E+0" is engineering notation); ".00E+00" keeps the
    // mantissa below 1.
    int placeMantissa(DecimalDigits& mantissa, int power) const {
        int width = section_.integerDigits;
        int leading = width == 0 ? 0 : ((power % width) + width) % width + 1;
        mantissa.pointPosition = leading;
        return power - (leading - 1);
    }

    char integerDigit(int power) const {
        return fractionText_ ? wholeText_.at(power) : integer_.digitAt(power);
    }

    // A code without integer placeholders (".00") still shows the integer digits, in
    // front of the decimal point, rather than dropping part of the number.
    void writeIntegerWithoutPlaceholders() {
        if (section_.integerDigits > 0 || integerWritten_) return;
        integerWritten_ = true;
        for (int power = integerCount_ - 1; power >= 0; --power) {
            out_ += integerDigit(power);
            group(power);
        }
    }

    void group(int power) {
        if (section_.grouping && power > 0 && power % 3 == 0) out_ += locale_.groupSeparator;
    }

    void writeIntegerPlaceholder(char symbol, int index) {
        int power = section_.integerDigits - 1 - index;
        if (index == 0) {
            // The leftmost placeholder takes every digit the others have no room for.
            for (int extra = integerCount_ - 1; extra > power; --extra) {
                out_ += integerDigit(extra);
                group(extra);
            }
        }
        if (power < integerCount_ || symbol == '0' || (forceUnitsZero_ && power == 0)) {
            out_ += integerDigit(power);
            group(power);
        } else if (symbol == '?') {
            out_ += ' ';
        }
    }

    // Trailing zeros show only through '0' placeholders: "#" drops them, "?" blanks them.
    int lastSignificantFraction() const {
        int last = section_.fractionDigits - 1;
        for (auto it = section_.tokens.rbegin(); it != section_.tokens.rend(); ++it) {
            if (it->kind != TokenKind::FractionDigit) continue;
            if (it->symbol == '0' || integer_.digitAt(-1 - last) != '0') break;
            --last;
        }
        return last;
    }

    void writeRightAligned(const IntegerText& value, char symbol, int index, int width) {
        int power = width - 1 - index;
        if (index == 0)
            for (int extra = value.count - 1; extra > power; --extra)
                out_ += value.at(extra);
        if (power < value.count || symbol == '0')
            out_ += value.at(power);
        else if (symbol == '?')
            out_ += ' ';
    }

    void writeDenominatorDigit(char symbol, int index) {
        if (section_.fixedDenominator > 0) {
            out_ += symbol;
        } else if (index < denominator_.count) {
            out_ += denominator_.digits[index];
        } else if (symbol != '#') {
            out_ += ' ';
        }
    }

    void writeTokens() {
        int integerIndex = 0, fractionIndex = 0, exponentIndex = 0;
        int numeratorIndex = 0, denominatorIndex = 0;
        int lastFraction = lastSignificantFraction();
        const auto& tokens = section_.tokens;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const Token& token = tokens[i];
            if (blankFraction_ && i >= section_.fractionFirstToken &&
                i < section_.fractionLastToken) {
                out_.append(token.kind == TokenKind::Literal ? token.length : 1, ' ');
                continue;
            }
            switch (token.kind) {
            case TokenKind::Literal:
                out_ += section_.literal(token);
                break;
            case TokenKind::IntegerDigit:
                writeIntegerPlaceholder(token.symbol, integerIndex++);
                break;
            case TokenKind::DecimalPoint:
                writeIntegerWithoutPlaceholders();
                out_ += locale_.decimalSeparator;
                break;
            case TokenKind::FractionDigit: {
                writeIntegerWithoutPlaceholders();
                int index = fractionIndex++;
                if (index <= lastFraction)
                    out_ += integer_.digitAt(-1 - index);
                else if (token.symbol == '?')
                    out_ += ' ';
                break;
            }
            case TokenKind::ExponentMark:
                out_ += token.symbol;
                if (exponentNegative_)
                    out_ += '-';
                else if (token.width == '+')
                    out_ += '+';
                break;
            case TokenKind::ExponentDigit:
                writeRightAligned(exponent_, token.symbol, exponentIndex++,
                                  section_.exponentDigits);
                break;
            case TokenKind::NumeratorDigit:
                writeRightAligned(numerator_, token.symbol, numeratorIndex++,
                                  section_.numeratorDigits);
                break;
            case TokenKind::DenominatorDigit:
                writeDenominatorDigit(token.symbol, denominatorIndex++);
                break;
            case TokenKind::GeneralNumber:
                appendGeneral(out_, magnitude_, locale_);
                break;
            default:
                break;
            }
        }
    }

    std::string& out_;
    const Section& section_;
    const NumberLocale& locale_;
    DecimalDigits integer_;
    int integerCount_ = 0;
    IntegerText exponent_{0};
    bool exponentNegative_ = false;
    IntegerText wholeText_{0};
    IntegerText numerator_{0};
    IntegerText denominator_{0};
    bool fractionText_ = false;
    bool blankFraction_ = false;
    bool forceUnitsZero_ = false;
    bool integerWritten_ = false;
    double magnitude_ = 0.0;
};

} // namespace

void appendNumberSection(std::string& out, const Section& section, double magnitude,
                         const NumberLocale& locale) {
    NumberWriter writer(out, section, locale);
    switch (section.kind) {
    case SectionKind::Number:
        writer.writeDecimal(magnitude);
        break;
    case SectionKind::Scientific:
        writer.writeScientific(magnitude);
        break;
    case SectionKind::Fraction:
        // Beyond 15 digits a fraction part is noise: show the whole number instead.
        if (magnitude >= 1e15 || !fixedNumeratorFits(magnitude, section))
            appendGeneral(out, magnitude, locale);
        else
            writer.writeFraction(magnitude);
        break;
    default:
        writer.writeLiteralsAndGeneral(magnitude);
        break;
    }
}

void appendTextSection(std::string& out, const Section& section, std::string_view text) {
    for (const Token& token : section.tokens) {
        if (token.kind == TokenKind::Literal)
            out += section.literal(token);
        else if (token.kind == TokenKind::TextPlaceholder)
            out += text;
    }
}

} // namespace brindlemark::numfmt::detail
