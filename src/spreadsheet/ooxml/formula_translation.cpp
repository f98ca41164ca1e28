#include "formula_translation.h"

#include "spreadsheet/cell_reference.h"

#include <cctype>
#include <optional>

namespace brindlemark::spreadsheet::ooxml {
namespace {

bool isLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
// Characters that continue a name or a reference token.
bool isWordChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '\\' || c == '$' || c == '?';
}

// One part of a reference: a column ("$B") or a row ("$7").
struct Part {
    bool absolute = false;
    std::int32_t number = 0;
};

std::optional<Part> columnPart(std::string_view text) {
    Part part;
    if (!text.empty() && text.front() == '$') {
        part.absolute = true;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 3) return std::nullopt;
    for (char c : text)
        if (!isLetter(c)) return std::nullopt;
    const auto number = columnNumber(text);
    if (!number) return std::nullopt;
    part.number = *number;
    return part;
}

std::optional<Part> rowPart(std::string_view text) {
    Part part;
    if (!text.empty() && text.front() == '$') {
        part.absolute = true;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 7) return std::nullopt;
    std::int32_t number = 0;
    for (char c : text) {
        if (!isDigit(c)) return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > kMaxRows) return std::nullopt;
    part.number = number;
    return part;
}

// Splits "$B$7" into its column and row parts.
std::optional<std::pair<Part, Part>> cellParts(std::string_view text) {
    std::size_t split = text.empty() || text.front() != '$' ? 0 : 1;
    while (split < text.size() && isLetter(text[split]))
        ++split;
    const auto column = columnPart(text.substr(0, split));
    const auto row = rowPart(text.substr(split));
    if (!column || !row) return std::nullopt;
    return std::pair{*column, *row};
}

class Translator {
  public:
    Translator(std::int32_t rows, std::int32_t columns) : rows_(rows), columns_(columns) {}

    // Shifted text of a part, or nullopt when it leaves the sheet.
    std::optional<std::string> column(Part part) const {
        if (!part.absolute) part.number += columns_;
        if (part.number < 1 || part.number > kMaxColumns) return std::nullopt;
        return (part.absolute ? "$" : "") + columnLetters(part.number);
    }
    std::optional<std::string> row(Part part) const {
        if (!part.absolute) part.number += rows_;
        if (part.number < 1 || part.number > kMaxRows) return std::nullopt;
        return (part.absolute ? "$" : "") + std::to_string(part.number);
    }
    std::optional<std::string> cell(std::pair<Part, Part> parts) const {
        const auto c = column(parts.first);
        const auto r = row(parts.second);
        if (!c || !r) return std::nullopt;
        return *c + *r;
    }

  private:
    std::int32_t rows_;
    std::int32_t columns_;
};

// Translates one word token: a cell ("B7"), or one side of a column or row range handled
// by the caller. Returns nullopt when the word is no reference.
std::optional<std::string> translateCellWord(std::string_view word, const Translator& translator,
                                             bool& offSheet) {
    const auto parts = cellParts(word);
    if (!parts) return std::nullopt;
    const auto moved = translator.cell(*parts);
    if (!moved) offSheet = true;
    return moved.value_or("");
}

} // namespace

std::string translateFormula(std::string_view formula, std::int32_t rowOffset,
                             std::int32_t columnOffset) {
    const Translator translator(rowOffset, columnOffset);
    std::string out;
    out.reserve(formula.size() + 8);
    std::size_t i = 0;
    const auto n = formula.size();
    while (i < n) {
        const char c = formula[i];
        if (c == '"' || c == '\'') {
            // String literal or quoted sheet name; a doubled quote stays inside.
            std::size_t end = i + 1;
            while (end < n) {
                if (formula[end] == c) {
                    if (end + 1 < n && formula[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            end = std::min(end + 1, n);
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '[') {
            // Structured reference or external workbook index: copied as written.
            int depth = 0;
            std::size_t end = i;
            for (; end < n; ++end) {
                if (formula[end] == '[') ++depth;
                if (formula[end] == ']' && --depth == 0) break;
            }
            end = std::min(end + 1, n);
            out.append(formula.substr(i, end - i));
            i = end;
            continue;
        }
        if (!isWordChar(c)) {
            out += c;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && isWordChar(formula[end]))
            ++end;
        const std::string_view word = formula.substr(i, end - i);
        const bool followedBy = end < n;
        const char next = followedBy ? formula[end] : '\0';

        // A function name, a sheet name or a name after an error sign is not a reference.
        if (next == '(' || next == '!' || (i > 0 && formula[i - 1] == '#')) {
            out.append(word);
            i = end;
            continue;
        }
        // Ranges "B2:C9", "A:C", "3:5" are translated as a whole.
        if (next == ':') {
            std::size_t secondEnd = end + 1;
            while (secondEnd < n && isWordChar(formula[secondEnd]))
                ++secondEnd;
            const std::string_view second = formula.substr(end + 1, secondEnd - end - 1);
            const bool secondIsCall = secondEnd < n && formula[secondEnd] == '(';
            if (!secondIsCall) {
                bool offSheet = false;
                std::optional<std::string> left;
                std::optional<std::string> right;
                if (const auto a = columnPart(word), b = columnPart(second); a && b) {
                    left = translator.column(*a);
                    right = translator.column(*b);
                    offSheet = !left || !right;
                } else if (const auto a = rowPart(word), b = rowPart(second); a && b) {
                    left = translator.row(*a);
                    right = translator.row(*b);
                    offSheet = !left || !right;
                } else {
                    left = translateCellWord(word, translator, offSheet);
                    right = left ? translateCellWord(second, translator, offSheet) : std::nullopt;
                }
                if (offSheet) {
                    out += "#REF!";
                    i = secondEnd;
                    continue;
                }
                if (left && right) {
                    out += *left + ':' + *right;
                    i = secondEnd;
                    continue;
                }
            }
        }
        bool offSheet = false;
        if (const auto moved = translateCellWord(word, translator, offSheet)) {
            out += offSheet ? "#REF!" : *moved;
        } else {
            out.append(word);
        }
        i = end;
    }
    return out;
}

} // namespace brindlemark::spreadsheet::ooxml
