/*
 * Turns a number format code into sections and each section into raw tokens whose roles are not
 * yet known. splitSections scans the whole code once and cuts it at semicolons, skipping quoted
 * text, bracketed tags and the character after a backslash, underscore or asterisk. lexSection
 * runs a SectionLexer over one section: run calls step until index_ reaches the end, and each step
 * consumes one character or one whole construct and appends to result_.tokens. Bracketed tags go
 * through bracket, which may record a condition or pick a system long date or time pattern.
 * Adjacent literal pieces merge into one token.
 */
#include "format_lexer.h"

#include <cctype>
#include <charconv>

namespace brindlemark::numfmt::detail {

namespace {

// Length of the UTF-8 character starting at text[index] (1 for a broken sequence).
std::size_t characterLength(std::string_view text, std::size_t index) {
    // Lead bytes from 0xF0 give 4, from 0xE0 give 3 and from 0xC0 give 2; ASCII and stray
    // continuation bytes give 1. For example "é" (C3 A9) is 2 bytes. A sequence that would run
    // past the end counts as 1, so a substring never leaves the text.
    auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return index + length <= text.size() ? length : 1;
}

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool startsWithIgnoringCase(std::string_view text, std::size_t index, std::string_view word) {
    // Written as a subtraction so index plus the word length cannot overflow; callers pass an
    // index inside the text. Only the text side is lowered, so word must already be lower case.
    if (text.size() - index < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[index + i]) != word[i]) return false;
    return true;
}

class SectionLexer {
  public:
    explicit SectionLexer(std::string_view text) : text_(text) {}

    LexedSection run() {
        while (index_ < text_.size())
            step();
        // The system's long date or time stands for the whole section: the code that the
        // application writes after the tag only spells it out and is not shown again.
        if (!systemFormat_.empty()) result_.tokens = SectionLexer(systemFormat_).run().tokens;
        return std::move(result_);
    }

  private:
    void addLiteral(std::string_view literal) {
        auto& tokens = result_.tokens;
        // Merging keeps runs such as \a\b or "x""y" as a single literal token.
        if (!tokens.empty() && tokens.back().kind == RawKind::Literal)
            tokens.back().text += literal;
        else
            tokens.push_back({RawKind::Literal, 0, 0, 0, std::string(literal)});
    }
    // The stored order is symbol, sign, width, so the width and sign arguments swap places in the
    // initializer.
    void add(RawKind kind, char symbol, std::string_view written, int width = 1, char sign = 0) {
        result_.tokens.push_back({kind, symbol, sign, width, std::string(written)});
    }
    // The character after a '\', '_' or '*'; nothing when the code ends there.
    std::string_view takeFollowingCharacter() {
        // A trailing escape at the very end yields an empty view, which callers then treat as an
        // empty character.
        if (index_ >= text_.size()) return {};
        std::size_t length = characterLength(text_, index_);
        std::string_view character = text_.substr(index_, length);
        index_ += length;
        return character;
    }

    void step() {
        char c = text_[index_];
        // A one-byte view of the consumed character, used as the written text of single-character
        // tokens.
        std::string_view here = text_.substr(index_, 1);
        ++index_;
        switch (c) {
        case '"': {
            // An unterminated quote takes the rest of the section; index_ then lands one past the
            // end, which still stops the loop in run because it tests with <.
            std::size_t end = text_.find('"', index_);
            if (end == std::string_view::npos) end = text_.size();
            addLiteral(text_.substr(index_, end - index_));
            index_ = end + 1;
            return;
        }
        case '\\':
            addLiteral(takeFollowingCharacter());
            return;
        case '_':
            // Padding as wide as the next character: one blank.
            takeFollowingCharacter();
            addLiteral(" ");
            return;
        case '*':
            // Repeats a character to fill the column; no column width here, so nothing.
            takeFollowingCharacter();
            return;
        case '[': {
            // An unclosed bracket likewise takes the rest of the section as its content.
            std::size_t end = text_.find(']', index_);
            if (end == std::string_view::npos) end = text_.size();
            bracket(text_.substr(index_, end - index_));
            index_ = end + 1;
            return;
        }
        case '@':
            add(RawKind::At, c, here);
            return;
        case '0':
        case '#':
        case '?':
            add(RawKind::Placeholder, c, here);
            return;
        case '.':
            add(RawKind::Dot, c, here);
            return;
        case ',':
            add(RawKind::Comma, c, here);
            return;
        case '/':
            add(RawKind::Slash, c, here);
            return;
        case '%':
            add(RawKind::Percent, c, here);
            return;
        default:
            break;
        }
        // Unquoted 1 to 9 are kept apart from the 0 placeholder so the parser can read a fixed
        // denominator such as ?/16.
        if (c >= '1' && c <= '9') return add(RawKind::Digit, c, here);
        char letter = lower(c);
        std::size_t start = index_ - 1;
        // E or e counts as an exponent mark only with a following + or -; a bare e falls through
        // to the date letters below.
        if (letter == 'e' && index_ < text_.size() &&
            (text_[index_] == '+' || text_[index_] == '-')) {
            ++index_;
            return add(RawKind::ExponentMark, c, text_.substr(start, 2), 1, text_[index_ - 1]);
        }
        if (letter == 'g' && startsWithIgnoringCase(text_, start, "general")) {
            index_ = start + 7;
            return add(RawKind::General, 'g', text_.substr(start, 7));
        }
        if (letter == 'a') {
            // "am/pm" is tried first so it is not cut short at "a/p".
            for (std::string_view marker : {std::string_view("am/pm"), std::string_view("a/p")}) {
                if (startsWithIgnoringCase(text_, start, marker)) {
                    index_ = start + marker.size();
                    return add(RawKind::AmPm, 'a', text_.substr(start, marker.size()));
                }
            }
        }
        // A run of the same letter in any case is one token, e.g. "MMMm" gives symbol m and width
        // 4.
        if (letter == 'y' || letter == 'm' || letter == 'd' || letter == 'h' || letter == 's' ||
            letter == 'e') {
            while (index_ < text_.size() && lower(text_[index_]) == letter)
                ++index_;
            return add(RawKind::DateLetter, letter, text_.substr(start, index_ - start),
                       static_cast<int>(index_ - start));
        }
        // Any other character becomes a literal of its full UTF-8 length, so multibyte symbols are
        // never split.
        index_ = start + characterLength(text_, start);
        addLiteral(text_.substr(start, index_ - start));
    }

    void bracket(std::string_view content) {
        if (content.empty()) return;
        if (content[0] == '$') {
            // [$€-407]: a currency symbol to show and a locale id that changes nothing
            // here, except the ids standing for the system's long date and time formats.
            std::string_view tag = content.substr(1);
            // For "$€-407" the tag is "€-407": the bytes before the dash become the literal "€"
            // and "407" goes to localeId. Without a dash the whole tag is shown.
            std::size_t dash = tag.find('-');
            addLiteral(tag.substr(0, dash));
            if (dash != std::string_view::npos) localeId(tag.substr(dash + 1));
            return;
        }
        if (content[0] == '<' || content[0] == '>' || content[0] == '=') return condition(content);
        char letter = lower(content[0]);
        // Only a tag made of one repeated letter, like [hh] or [MM], is elapsed time; [hm] is
        // dropped like an unknown tag. The width is the letter count.
        if (letter == 'h' || letter == 'm' || letter == 's') {
            for (char c : content)
                if (lower(c) != letter) return;
            add(RawKind::Elapsed, letter, content, static_cast<int>(content.size()));
        }
        // Colours ([Red], [Color10]) and unknown tags change no text.
    }

    // F800 and F400 (written as x-sysdate and x-systime by newer versions) are the system's
    // long date and long time, here the US English ones.
    void localeId(std::string_view id) {
        std::string upper;
        for (char c : id)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Any id ending in F800 or F400 matches; if both tests somehow passed, the time pattern
        // assigned second would win.
        if (upper.ends_with("F800") || upper == "X-SYSDATE") systemFormat_ = "dddd, mmmm d, yyyy";
        if (upper.ends_with("F400") || upper == "X-SYSTIME") systemFormat_ = "h:mm:ss AM/PM";
    }

    void condition(std::string_view content) {
        using Op = Condition::Op;
        Op op = Op::None;
        // The two-character operators are tested first so "<=" is not read as "<" followed by
        // "=5".
        std::size_t length = 1;
        if (content.starts_with("<="))
            op = Op::LessEqual, length = 2;
        else if (content.starts_with(">="))
            op = Op::GreaterEqual, length = 2;
        else if (content.starts_with("<>"))
            op = Op::NotEqual, length = 2;
        else if (content[0] == '<')
            op = Op::Less;
        else if (content[0] == '>')
            op = Op::Greater;
        else
            op = Op::Equal;
        std::string_view number = content.substr(length);
        while (!number.empty() && number[0] == ' ')
            number.remove_prefix(1);
        // Spaces and a leading '+' are stripped because from_chars accepts neither. For "<= +100"
        // the threshold is 100 with LessEqual.
        if (!number.empty() && number[0] == '+') number.remove_prefix(1);
        double threshold = 0.0;
        auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), threshold);
        // An unreadable number leaves the section without a condition; characters after a readable
        // number are ignored.
        if (error != std::errc{}) return;
        result_.condition = {op, threshold};
    }

    std::string_view text_;
    std::size_t index_ = 0;
    LexedSection result_;
    std::string_view systemFormat_;
};

} // namespace

std::vector<std::string_view> splitSections(std::string_view code) {
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    bool quoted = false;
    bool bracketed = false;
    // Quote and bracket state switch off on the closing character itself, so a ';' inside "a;b" or
    // [<;] never splits.
    for (std::size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (quoted) {
            quoted = c != '"';
        } else if (bracketed) {
            bracketed = c != ']';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            bracketed = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            // The escaped or padding character is skipped, so \; stays inside its section.
            ++i;
        } else if (c == ';' && sections.size() < 3) {
            sections.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last piece is always added, so an empty code gives one empty section.
    sections.push_back(code.substr(start));
    return sections;
}

LexedSection lexSection(std::string_view section) {
    return SectionLexer(section).run();
}

} // namespace brindlemark::numfmt::detail
