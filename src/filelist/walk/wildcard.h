#pragma once
// File-name wildcards with the rules of the Windows directory search, applied the same way on
// every platform so that a typed extension lists the same files everywhere:
//  - "*" matches any run of characters (also none), "?" exactly one character;
//  - case is ignored;
//  - a pattern ending in ".*" also matches the name without that extension, so "*.*" matches
//    every name, with or without a dot;
//  - a pattern ending in a single "." also matches names that have no dot at all ("*.").

#include <string_view>

namespace brindlemark::filelist {

// name and pattern are UTF-8; "?" stands for one character, not one byte.
bool matchesWildcard(std::string_view pattern, std::string_view name);

} // namespace brindlemark::filelist
