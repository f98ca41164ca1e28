#pragma once
// The little JSON the command line writes: strings escaped as JSON requires them.

#include <string>
#include <string_view>

namespace brindlemark::cli {

// The text as a JSON string, quotes included: quote, backslash and control characters are
// escaped, everything else (UTF-8 included) is kept as it is.
std::string jsonString(std::string_view text);

} // namespace brindlemark::cli
