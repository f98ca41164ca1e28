/*
 * Builds <configurationFolder>/<application>/<application>.ini, passing the name through
 * pathFromUtf8 so non-ASCII names survive, and returns it as UTF-8 text.
 */
#include "platform/path_text.h"
#include "platform/settings_location.h"

#include <string>

namespace brindlemark::platform {

SettingsLocation userSettingsLocation(std::string_view application,
                                      const std::filesystem::path& configurationFolder) {
    const std::string name(application);
    return {SettingsLocation::Kind::IniFile,
            utf8(configurationFolder / pathFromUtf8(name) / pathFromUtf8(name + ".ini"))};
}

} // namespace brindlemark::platform
