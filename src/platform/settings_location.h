#pragma once
// Where the window program keeps the current user's settings.

#include <filesystem>
#include <string>
#include <string_view>

namespace brindlemark::platform {

struct SettingsLocation {
    enum class Kind { RegistryKey, IniFile };
    Kind kind;
    // A registry path ("HKEY_CURRENT_USER\Software\...") or an INI file's path, in UTF-8.
    std::string path;
};

// On Windows the registry key HKEY_CURRENT_USER\Software\VB and VBA Program
// Settings\<application>, where earlier versions of the program kept their choices;
// elsewhere the INI file <application>/<application>.ini in the user's configuration folder.
SettingsLocation userSettingsLocation(std::string_view application,
                                      const std::filesystem::path& configurationFolder);

} // namespace brindlemark::platform
