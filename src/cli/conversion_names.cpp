#include "cli/conversion_names.h"

#include "conversion/conversion_table.h"
#include "spreadsheet/name_text.h"

#include <algorithm>
#include <numeric>

namespace brindlemark::cli {
namespace {

using spreadsheet::asciiLower;

// Lower case, with the right spelling of Celsius folded onto the chooser's.
std::string comparable(std::string_view name) {
    std::string text = asciiLower(name);
    for (auto at = text.find("celsius"); at != std::string::npos; at = text.find("celsius", at))
        text.replace(at, 7, "celcius");
    return text;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

int conversionPositionForTypedName(std::string_view typed) {
    const std::string wanted = comparable(typed);
    const auto& table = conversion::conversionTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (comparable(table[i].name) == wanted) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> closestConversionNames(std::string_view typed) {
    const std::string wanted = comparable(typed);
    std::vector<std::pair<std::size_t, std::string>> ranked;
    for (const auto& entry : conversion::conversionTable())
        ranked.emplace_back(editDistance(wanted, comparable(entry.name)), std::string(entry.name));
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& [distance, name] : ranked) {
        if (names.size() == 3) break;
        names.push_back(name);
    }
    return names;
}

} // namespace brindlemark::cli
