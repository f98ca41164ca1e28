#pragma once
// The per-user store of remembered choices: application "Morvantis", section "Brindlemark".
// Values are texts. A read returns the caller's default for a missing key and never creates
// it; a write creates or replaces the key and reaches the disk at once.

#include <QSettings>
#include <QString>
#include <memory>

namespace brindlemark::desktop {

class SettingsStore {
  public:
    static constexpr auto kApplication = "Morvantis";
    static constexpr auto kSection = "Brindlemark";

    // The current user's store: the registry key HKCU\Software\VB and VBA Program
    // Settings\Morvantis on Windows (so earlier choices carry over), elsewhere the INI file
    // Morvantis/Morvantis.ini in the user's configuration folder.
    static SettingsStore forCurrentUser();

    // An INI file at the given path, for instance inside a temporary folder.
    static SettingsStore iniFile(const QString& path);

    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;
    ~SettingsStore();

    QString readSetting(const QString& key, const QString& defaultValue) const;
    void writeSetting(const QString& key, const QString& value);

    // Whether the key holds a value; reading this creates nothing either.
    bool contains(const QString& key) const;

    // Where the values live (a file path or a registry path), for messages.
    QString location() const;

  private:
    explicit SettingsStore(std::unique_ptr<QSettings> settings);
    std::unique_ptr<QSettings> settings_;
};

} // namespace brindlemark::desktop
