// Where the window program keeps its settings on this system.

#include "platform/path_text.h"
#include "platform/settings_location.h"

#include <gtest/gtest.h>

namespace brindlemark::platform {
namespace {

// The configuration folder is relative and written with forward slashes, so off Windows the
// expected ini path is that folder, then the program name as a subfolder, then the program name as
// the file stem.
TEST(SettingsLocation, IsTheRegistryKeyOnWindowsAndAnIniFileElsewhere) {
    const auto configuration = pathFromUtf8("home/user/.config");
    const SettingsLocation location = userSettingsLocation("Morvantis", configuration);
#ifdef _WIN32
    EXPECT_EQ(location.kind, SettingsLocation::Kind::RegistryKey);
    // On Windows the configuration folder does not appear in the result: it is a fixed key under
    // the current user, ending in the program name.
    EXPECT_EQ(location.path, "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Morvantis");
#else
    EXPECT_EQ(location.kind, SettingsLocation::Kind::IniFile);
    EXPECT_EQ(location.path, "home/user/.config/Morvantis/Morvantis.ini");
#endif
}

} // namespace
} // namespace brindlemark::platform
