/*
 * Keeps one user's settings in a QSettings that the store owns. The store is either a native key
 * or an INI file, as the platform location decides. Every key is placed under the kSection group.
 * Each write is flushed straight away and checked, so a store that cannot be written to fails at
 * the write itself, not later.
 */
#include "desktop/settings_store.h"

#include "platform/settings_location.h"

#include <QStandardPaths>
#include <stdexcept>

namespace brindlemark::desktop {
namespace {

// For example, "Scale" becomes kSection + "/Scale". Reads, writes and contains all use this, so
// they agree on the stored name.
QString sectionKey(const QString& key) {
    return QString(SettingsStore::kSection) + '/' + key;
}

} // namespace

SettingsStore::SettingsStore(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings)) {}
// A moved-from store holds no QSettings and must not be read or written afterwards.
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;
SettingsStore::~SettingsStore() = default;

SettingsStore SettingsStore::forCurrentUser() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The generic config folder is passed in; userSettingsLocation decides whether the settings
    // live in a registry key or a file path.
    const auto location = platform::userSettingsLocation(
        kApplication, std::filesystem::path(folder.toStdU16String()));
    const QString path = QString::fromStdString(location.path);
    if (location.kind == platform::SettingsLocation::Kind::RegistryKey)
        return SettingsStore(std::make_unique<QSettings>(path, QSettings::NativeFormat));
    return iniFile(path);
}

SettingsStore SettingsStore::iniFile(const QString& path) {
    return SettingsStore(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

QString SettingsStore::readSetting(const QString& key, const QString& defaultValue) const {
    // Absent keys give defaultValue; stored values come back converted to text.
    return settings_->value(sectionKey(key), defaultValue).toString();
}

void SettingsStore::writeSetting(const QString& key, const QString& value) {
    settings_->setValue(sectionKey(key), value);
    // sync writes to disk now, so status() reflects this write. Without it, a failure would not be
    // seen here.
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        throw std::runtime_error("Could not save the setting " + key.toStdString() + " to " +
                                 location().toStdString() + ": the store is not writable.");
}

bool SettingsStore::contains(const QString& key) const {
    return settings_->contains(sectionKey(key));
}

QString SettingsStore::location() const {
    // A file path for INI stores, and the key path for native ones.
    return settings_->fileName();
}

} // namespace brindlemark::desktop
