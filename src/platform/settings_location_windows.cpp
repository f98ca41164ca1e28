/*
 * Returns the registry key for the application under VB and VBA Program Settings; the
 * configuration folder is ignored.
 */
#include "platform/settings_location.h"

#include <string>

namespace brindlemark::platform {

SettingsLocation userSettingsLocation(std::string_view application, const std::filesystem::path&) {
    return {SettingsLocation::Kind::RegistryKey,
            "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\" +
                std::string(application)};
}

} // namespace brindlemark::platform
