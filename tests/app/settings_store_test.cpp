/*
 * Tests SettingsStore against an INI file in a temporary folder. Reads of absent keys must leave
 * the disk untouched. Each write must be visible in the file at once, under a [Brindlemark]
 * section, and readable by a fresh store opened on the same path. A failed save throws, and the
 * message names the store's path. On non-Windows systems the per-user store is located through
 * XDG_CONFIG_HOME.
 */
#include "desktop/settings_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using brindlemark::desktop::SettingsStore;

namespace {

class SettingsStoreTest : public ::testing::Test {
  protected:
    // The Morvantis subfolder does not exist until something is written, so writes must create it.
    QString path() const { return temp.filePath(QStringLiteral("Morvantis/Morvantis.ini")); }
    QTemporaryDir temp;
};

TEST_F(SettingsStoreTest, ReadsOfMissingKeysGiveTheDefaultAndCreateNothing) {
    SettingsStore store = SettingsStore::iniFile(path());
    EXPECT_EQ(store.readSetting("Type", "1"), "1");
    EXPECT_EQ(store.readSetting("ShowAgain", "0"), "0");
    EXPECT_FALSE(store.contains("Type"));
    // Neither the folder nor the file appears after reads only.
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsStoreTest, WritesReachTheFileAtOnceUnderTheSection) {
    SettingsStore store = SettingsStore::iniFile(path());
    store.writeSetting("Combo", "Inch To Centimeter");
    store.writeSetting("Type", "2");
    store.writeSetting("Type", "3"); // replaces

    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString content = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(content.contains("[Brindlemark]")) << content.toStdString();
    EXPECT_TRUE(content.contains("Type=3")) << content.toStdString();
    // A second write to the same key overwrites the line rather than adding another.
    EXPECT_FALSE(content.contains("Type=2"));

    // A second store, as at the next start, reads the same texts.
    SettingsStore again = SettingsStore::iniFile(path());
    EXPECT_EQ(again.readSetting("Combo", "x"), "Inch To Centimeter");
    EXPECT_EQ(again.readSetting("Type", "1"), "3");
    EXPECT_FALSE(again.contains("Extension"));
}

TEST_F(SettingsStoreTest, TextValuesAreKeptExactly) {
    SettingsStore store = SettingsStore::iniFile(path());
    for (const QString& value :
         {QString("xl*"), QString("Fahrenheit To Celcius"), QString(" 2, 3;x=y")}) {
        store.writeSetting("Extension", value);
        // A new store is opened on every read, so the value is checked as stored on disk, not as
        // cached in memory.
        EXPECT_EQ(SettingsStore::iniFile(path()).readSetting("Extension", ""), value);
    }
}

TEST_F(SettingsStoreTest, AWriteThatCannotBeSavedThrowsNamingTheStore) {
    // The store's folder would have to be inside a plain file.
    QFile blocker(temp.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsStore store = SettingsStore::iniFile(temp.filePath("blocker/Morvantis.ini"));
    try {
        store.writeSetting("Type", "1");
        // Reached only if writeSetting returned normally.
        FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
        // The message must include the failing path, so the user can tell which store could not be
        // saved.
        EXPECT_NE(std::string(error.what()).find("blocker/Morvantis.ini"), std::string::npos)
            << error.what();
    }
}

#ifndef Q_OS_WIN
TEST_F(SettingsStoreTest, TheUsersStoreIsMorvantisIniInTheConfigurationFolder) {
    // The variable is saved here and restored at the end, so later tests see the original
    // configuration folder.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", temp.path().toUtf8());
    const SettingsStore store = SettingsStore::forCurrentUser();
    EXPECT_TRUE(store.location().endsWith("/Morvantis/Morvantis.ini"))
        << store.location().toStdString();
    qputenv("XDG_CONFIG_HOME", saved);
}
#endif

} // namespace
