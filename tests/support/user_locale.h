#pragma once
// Starting a program of the build with given regional settings, for tests of what the
// user's locale changes.

#include <map>
#include <optional>
#include <string>

namespace brindlemark::testing {

// Environment variables that give a child process the user locale localeName ("C" or
// "de_DE.UTF-8"), or nothing where this machine cannot. On POSIX systems other locales than
// C are generated with localedef (when the machine has the tool and the sources) under
// LOCPATH. On Windows the regional settings belong to the user: there is nothing to add
// when they are the ones asked for, and nothing can be done otherwise.
std::optional<std::map<std::string, std::string>>
userLocaleEnvironment(const std::string& localeName);

} // namespace brindlemark::testing
