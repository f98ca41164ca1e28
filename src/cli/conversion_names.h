#pragma once
// Conversion names as a user types them: any letter case, and "Celsius" spelled right for
// the chooser's "Celcius" (the chooser keeps its text).

#include <string>
#include <string_view>
#include <vector>

namespace brindlemark::cli {

// The chooser position of the conversion a typed name means, or -1.
int conversionPositionForTypedName(std::string_view typed);

// The chooser names closest to a name that matched none, closest first (at most three).
std::vector<std::string> closestConversionNames(std::string_view typed);

} // namespace brindlemark::cli
