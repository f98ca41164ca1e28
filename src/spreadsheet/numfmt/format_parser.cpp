// Gives each raw token its role and assembles the compiled format.

#include "format_code.h"
#include "format_lexer.h"

#include <algorithm>

namespace brindlemark::numfmt::detail {

namespace {

// A plain 'e' token is left out because it is only a year when no digit placeholder is present;
// the check in build handles that case.
bool isDateTimeToken(const RawToken& token) {
    return (token.kind == RawKind::DateLetter && token.symbol != 'e') ||
           token.kind == RawKind::AmPm || token.kind == RawKind::Elapsed;
}
bool isAnyDateToken(const RawToken& token) {
    return token.kind == RawKind::DateLetter || token.kind == RawKind::AmPm ||
           token.kind == RawKind::Elapsed;
}
// Elapsed tokens count as well, so in "[h]:mm" the mm is read as minutes.
bool isHourToken(const RawToken& token) {
    return (token.kind == RawKind::DateLetter || token.kind == RawKind::Elapsed) &&
           token.symbol == 'h';
}
bool isSecondToken(const RawToken& token) {
    return (token.kind == RawKind::DateLetter || token.kind == RawKind::Elapsed) &&
           token.symbol == 's';
}
// For index 0 the callers pass index - 1, which wraps to the largest size_t and so fails the
// bounds test and yields false.
bool isPlaceholder(const std::vector<RawToken>& tokens, std::size_t index) {
    return index < tokens.size() && tokens[index].kind == RawKind::Placeholder;
}

// Builds one compiled Section from raw tokens. build picks the date-time, number or plain path
// once, and the helpers append to section_.tokens. Literal text is stored in section_.literals,
// where each literal token points by offset and length.
class SectionBuilder {
  public:
    explicit SectionBuilder(LexedSection lexed) : raw_(std::move(lexed.tokens)) {
        section_.condition = lexed.condition;
    }

    Section build() {
        bool placeholders = std::any_of(raw_.begin(), raw_.end(), [](const RawToken& token) {
            return token.kind == RawKind::Placeholder;
        });
        // 'e' is a year only where no digit placeholder could make it part of a number.
        bool dateTime = std::any_of(raw_.begin(), raw_.end(), isDateTimeToken) ||
                        (!placeholders && std::any_of(raw_.begin(), raw_.end(), isAnyDateToken));
        if (dateTime) {
            buildDateTime();
        } else if (placeholders) {
            buildNumber();
        } else {
            buildWithoutDigits();
        }
        return std::move(section_);
    }

  private:
    void literal(std::string_view text) {
        auto& tokens = section_.tokens;
        if (text.empty()) return;
        // Merging happens only when the previous literal ends exactly at the buffer end, so each
        // token's offset and length always cover its own text.
        if (!tokens.empty() && tokens.back().kind == TokenKind::Literal &&
            tokens.back().offset + tokens.back().length == section_.literals.size()) {
            tokens.back().length += static_cast<std::uint32_t>(text.size());
        } else {
            tokens.push_back({TokenKind::Literal, 0, 0,
                              static_cast<std::uint32_t>(section_.literals.size()),
                              static_cast<std::uint32_t>(text.size())});
        }
        section_.literals += text;
    }
    void token(TokenKind kind, char symbol = 0, int width = 0) {
        // The width is narrowed to one byte; every width passed here is already capped at 5 or
        // less.
        section_.tokens.push_back({kind, symbol, static_cast<std::uint8_t>(width), 0, 0});
    }
    void literalToken(TokenKind kind, std::string_view text) {
        section_.tokens.push_back({kind, 0, 0, static_cast<std::uint32_t>(section_.literals.size()),
                                   static_cast<std::uint32_t>(text.size())});
        section_.literals += text;
    }

    void buildWithoutDigits() {
        bool text = false;
        bool general = false;
        for (const RawToken& raw : raw_) {
            if (raw.kind == RawKind::At) {
                token(TokenKind::TextPlaceholder);
                text = true;
            } else if (raw.kind == RawKind::General) {
                token(TokenKind::GeneralNumber);
                general = true;
            } else {
                if (raw.kind == RawKind::Percent) section_.hasPercent = true;
                literal(raw.text);
            }
        }
        // Priority is text, then General, then no tokens at all (Empty), then literal only.
        section_.kind = text                      ? SectionKind::Text
                        : general                 ? SectionKind::General
                        : section_.tokens.empty() ? SectionKind::Empty
                                                  : SectionKind::Literal;
    }

    // A lone 'm' or 'mm' means minutes right after an hour or right before a second.
    bool isMinute(std::size_t index) const {
        // The search looks back to the nearest date token only: if that token is an hour, this is
        // a minute; any other token stops the backward search. After that, the nearest following
        // date token decides, and it must be a second. So "h:mm" and "mm:ss" give minutes, while
        // "yyyy-mm-dd" gives a month.
        for (std::size_t before = index; before-- > 0;) {
            if (isAnyDateToken(raw_[before])) {
                if (isHourToken(raw_[before])) return true;
                break;
            }
        }
        for (std::size_t after = index + 1; after < raw_.size(); ++after) {
            if (isAnyDateToken(raw_[after])) return isSecondToken(raw_[after]);
        }
        return false;
    }

    void buildDateTime() {
        section_.kind = SectionKind::DateTime;
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            const RawToken& raw = raw_[i];
            switch (raw.kind) {
            case RawKind::DateLetter:
                dateLetter(i);
                break;
            case RawKind::AmPm:
                literalToken(TokenKind::AmPm, raw.text);
                section_.twelveHour = true;
                section_.hasTime = true;
                break;
            case RawKind::Elapsed:
                // Elapsed widths are capped at 2 digits of padding.
                token(raw.symbol == 'h'   ? TokenKind::ElapsedHours
                      : raw.symbol == 'm' ? TokenKind::ElapsedMinutes
                                          : TokenKind::ElapsedSeconds,
                      0, std::min(raw.width, 2));
                section_.hasTime = true;
                break;
            case RawKind::Dot: {
                // "ss.00": fractions of a second, up to thousandths.
                bool afterSeconds = !section_.tokens.empty() &&
                                    (section_.tokens.back().kind == TokenKind::Second ||
                                     section_.tokens.back().kind == TokenKind::ElapsedSeconds);
                int zeros = 0;
                while (afterSeconds && i + 1 < raw_.size() &&
                       raw_[i + 1].kind == RawKind::Placeholder && raw_[i + 1].symbol == '0') {
                    ++zeros;
                    ++i;
                }
                if (zeros > 0) {
                    int shown = std::min(zeros, 3);
                    token(TokenKind::SubSecond, 0, shown);
                    section_.subSecondDigits = std::max(section_.subSecondDigits, shown);
                } else {
                    // A dot not followed by zero placeholders after seconds is plain text;
                    // placeholders elsewhere in a date reach the default case as their written
                    // text.
                    literal(".");
                }
                break;
            }
            default:
                literal(raw.text);
                break;
            }
        }
    }

    void dateLetter(std::size_t index) {
        const RawToken& raw = raw_[index];
        switch (raw.symbol) {
        case 'y':
            // y and yy give a two-digit year, and three or more letters give four.
            token(TokenKind::Year, 0, raw.width <= 2 ? 2 : 4);
            section_.hasDate = true;
            break;
        case 'e':
            token(TokenKind::Year, 0, 4);
            section_.hasDate = true;
            break;
        case 'd':
            token(TokenKind::Day, 0, std::min(raw.width, 4));
            section_.hasDate = true;
            break;
        case 'h':
            token(TokenKind::Hour, 0, std::min(raw.width, 2));
            section_.hasTime = true;
            break;
        case 's':
            token(TokenKind::Second, 0, std::min(raw.width, 2));
            section_.hasTime = true;
            break;
        case 'm':
            // Only m or mm can be minutes; mmm and longer are always month names, capped at width
            // 5.
            if (raw.width <= 2 && isMinute(index)) {
                token(TokenKind::Minute, 0, raw.width);
                section_.hasTime = true;
            } else {
                token(TokenKind::Month, 0, std::min(raw.width, 5));
                section_.hasDate = true;
            }
            break;
        default:
            literal(raw.text);
            break;
        }
    }

    void buildNumber() {
        std::size_t exponent = raw_.size();
        std::size_t slash = raw_.size();
        bool seenPlaceholder = false;
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            if (raw_[i].kind == RawKind::Placeholder) seenPlaceholder = true;
            // Only the first exponent mark after some placeholder counts; an earlier one, as in
            // "E+0", stays text.
            if (raw_[i].kind == RawKind::ExponentMark && seenPlaceholder && exponent == raw_.size())
                exponent = i;
            // A slash makes a fraction only when a placeholder comes right before it and a
            // placeholder or digit right after. A scientific mark takes precedence over a
            // fraction.
            if (raw_[i].kind == RawKind::Slash && slash == raw_.size() &&
                isPlaceholder(raw_, i - 1) && i + 1 < raw_.size() &&
                (raw_[i + 1].kind == RawKind::Placeholder || raw_[i + 1].kind == RawKind::Digit))
                slash = i;
        }
        if (exponent < raw_.size()) {
            section_.kind = SectionKind::Scientific;
            buildDecimal(exponent);
        } else if (slash < raw_.size()) {
            section_.kind = SectionKind::Fraction;
            buildFraction(slash);
        } else {
            section_.kind = SectionKind::Number;
            buildDecimal(raw_.size());
        }
    }

    enum class Part { Integer, Fraction, Exponent };

    // A comma between integer placeholders groups thousands; after the last placeholder
    // each comma divides by a thousand; anywhere else it is shown.
    void comma(std::size_t index, Part part, bool& previousWasScaling) {
        // "#,##0" sets grouping and emits no token. "0,," shifts by -6, as the second comma chains
        // through previousWasScaling. "0.0," also scales. In the exponent, or with no placeholder
        // before it, a comma is shown.
        bool afterPlaceholder = isPlaceholder(raw_, index - 1) || previousWasScaling;
        if (part == Part::Integer && isPlaceholder(raw_, index - 1) &&
            isPlaceholder(raw_, index + 1)) {
            section_.grouping = true;
        } else if (afterPlaceholder && part != Part::Exponent) {
            section_.decimalShift -= 3;
            previousWasScaling = true;
            return;
        } else {
            literal(",");
        }
        previousWasScaling = false;
    }

    void placeholder(const RawToken& raw, Part part) {
        switch (part) {
        case Part::Integer:
            token(TokenKind::IntegerDigit, raw.symbol);
            ++section_.integerDigits;
            break;
        case Part::Fraction:
            token(TokenKind::FractionDigit, raw.symbol);
            ++section_.fractionDigits;
            break;
        case Part::Exponent:
            token(TokenKind::ExponentDigit, raw.symbol);
            ++section_.exponentDigits;
            break;
        }
    }

    void otherNumberToken(const RawToken& raw) {
        if (raw.kind == RawKind::Percent) {
            section_.hasPercent = true;
            // A percent multiplies by 100 through the decimal shift and is also shown.
            section_.decimalShift += 2;
        }
        // '@' and "General" have no meaning beside digit placeholders.
        if (raw.kind != RawKind::At && raw.kind != RawKind::General) literal(raw.text);
    }

    void buildDecimal(std::size_t exponent) {
        Part part = Part::Integer;
        bool previousWasScaling = false;
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            const RawToken& raw = raw_[i];
            if (raw.kind == RawKind::Comma) {
                comma(i, part, previousWasScaling);
                continue;
            }
            previousWasScaling = false;
            if (raw.kind == RawKind::Placeholder) {
                placeholder(raw, part);
            } else if (raw.kind == RawKind::Dot && part == Part::Integer) {
                token(TokenKind::DecimalPoint);
                part = Part::Fraction;
            } else if (i == exponent) {
                // The sign character ('+' or '-') travels in the token's width field. Exponent
                // marks other than the chosen one fall through to otherNumberToken and are shown.
                token(TokenKind::ExponentMark, raw.symbol, raw.sign);
                part = Part::Exponent;
            } else {
                otherNumberToken(raw);
            }
        }
    }

    void buildFraction(std::size_t slash) {
        std::size_t numeratorStart = slash;
        while (numeratorStart > 0 && isPlaceholder(raw_, numeratorStart - 1))
            --numeratorStart;
        std::size_t denominatorEnd = slash + 1;
        bool fixed = false;
        // The denominator runs over placeholders and unquoted digits. "?/16" gives fixed with
        // fixedDenominator 1*10+6 = 16.
        while (denominatorEnd < raw_.size() && (raw_[denominatorEnd].kind == RawKind::Placeholder ||
                                                raw_[denominatorEnd].kind == RawKind::Digit)) {
            fixed = fixed || raw_[denominatorEnd].kind == RawKind::Digit;
            ++denominatorEnd;
        }
        // A fixed denominator is an int; one of more than nine digits, which no fraction
        // needs, is shown like digit placeholders instead.
        fixed = fixed && denominatorEnd - slash - 1 <= 9;
        bool previousWasScaling = false;
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            const RawToken& raw = raw_[i];
            // fractionFirstToken is the index of the first numerator token in section_.tokens.
            // fractionLastToken, set once the last denominator token is added, is one past it.
            // Since a slash always has at least one denominator token, both are always set.
            if (i == numeratorStart) section_.fractionFirstToken = section_.tokens.size();
            if (i < numeratorStart) {
                if (raw.kind == RawKind::Comma) {
                    comma(i, Part::Integer, previousWasScaling);
                    continue;
                }
                // Text before the numerator, such as the space in "# ?/?", belongs to the integer
                // part and is shown there.
                if (raw.kind == RawKind::Placeholder)
                    placeholder(raw, Part::Integer);
                else
                    otherNumberToken(raw);
            } else if (i < slash) {
                token(TokenKind::NumeratorDigit, raw.symbol);
                ++section_.numeratorDigits;
            } else if (i == slash) {
                literal("/");
            } else if (i < denominatorEnd) {
                token(TokenKind::DenominatorDigit, raw.symbol);
                ++section_.denominatorDigits;
                if (fixed)
                    section_.fixedDenominator = section_.fixedDenominator * 10 + (raw.symbol - '0');
            } else {
                otherNumberToken(raw);
            }
            if (i + 1 == denominatorEnd) section_.fractionLastToken = section_.tokens.size();
        }
    }

    std::vector<RawToken> raw_;
    Section section_;
};

Section generalSection() {
    Section section;
    section.kind = SectionKind::General;
    section.tokens.push_back({TokenKind::GeneralNumber, 0, 0, 0, 0});
    return section;
}

FormatKind kindOf(const Section& section) {
    switch (section.kind) {
    case SectionKind::General:
        return FormatKind::General;
    case SectionKind::Scientific:
        return FormatKind::Scientific;
    case SectionKind::Fraction:
        return FormatKind::Fraction;
    case SectionKind::Text:
        return FormatKind::Text;
    case SectionKind::DateTime:
        return section.hasDate && section.hasTime ? FormatKind::DateTime
               : section.hasDate                  ? FormatKind::Date
                                                  : FormatKind::Time;
    default:
        // Number, Literal and Empty sections all end up here and differ only by whether a percent
        // was seen.
        return section.hasPercent ? FormatKind::Percent : FormatKind::Number;
    }
}

} // namespace

CompiledFormat parseFormatCode(std::string_view code) {
    CompiledFormat compiled;
    std::vector<std::string_view> parts = splitSections(code);
    std::vector<Section> sections;
    for (std::string_view part : parts)
        sections.push_back(SectionBuilder(lexSection(part)).build());

    // A fourth section is always the text section. With fewer, a last section containing '@' is,
    // as in "0;@". One section alone is handled below.
    if (sections.size() == 4 ||
        (sections.size() > 1 && sections.back().kind == SectionKind::Text)) {
        compiled.textSection = std::move(sections.back());
        sections.pop_back();
    }
    if (sections.size() == 1 && sections[0].kind == SectionKind::Text) {
        // "@" alone: text shows through it, numbers show as General.
        compiled.textSection = std::move(sections[0]);
        // Numbers then format with General while the '@' section keeps showing text.
        sections[0] = generalSection();
        compiled.kind = FormatKind::Text;
    } else {
        // Only a truly empty code becomes General; a code such as "" (empty quotes) also lexes to
        // nothing but stays an Empty section that shows no digits.
        if (sections.size() == 1 && sections[0].kind == SectionKind::Empty && parts[0].empty())
            sections[0] = generalSection(); // an empty code is General
        // The reported kind comes from the first number section only.
        compiled.kind = kindOf(sections[0]);
    }
    compiled.numberSections = std::move(sections);
    return compiled;
}

} // namespace brindlemark::numfmt::detail
