#pragma once
// A main window on temporary folders: its own settings file, a program folder to put
// HAND-M.CUR, x/o.cjs or Splash/ into, a scripted dialog service and recorded page openings.

#include "app/form1.h"
#include "app/settings_store.h"
#include "recording_dialog_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace brindlemark::testing {

class Form1Fixture : public ::testing::Test {
  protected:
    QString settingsPath() const {
        return temp.filePath(QStringLiteral("config/Morvantis/Morvantis.ini"));
    }
    QString programFolder() const { return temp.filePath(QStringLiteral("program")); }

    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir().mkpath(programFolder()));
        store = std::make_unique<app::SettingsStore>(app::SettingsStore::iniFile(settingsPath()));
    }

    // A file beside the program, with its folders.
    QString putBesideProgram(const QString& relativePath, const QByteArray& content) {
        const QString path = QDir(programFolder()).filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    app::StartupHooks hooks() {
        app::StartupHooks result;
        result.programFiles = app::ProgramFiles({programFolder()});
        result.drawOneToHundred = [this] {
            ++draws;
            return draw;
        };
        result.openUrl = [this](const QUrl& url) { openedUrls.push_back(url); };
        result.spreadsheetEngineAvailable = [this] { return engineAvailable; };
        result.splashHold = std::chrono::milliseconds(0);
        return result;
    }

    // A new window (as at a program start) that has run its start-up sequence.
    app::Form1& startForm() {
        form = std::make_unique<app::Form1>(dialogs, *store, hooks());
        dialogs.visibleProbe = [this] { return form->isVisible(); };
        form->startUp();
        return *form;
    }

    QString stored(const QString& key) const {
        // A separate store on the same file: what reached the disk.
        return app::SettingsStore::iniFile(settingsPath())
            .readSetting(key, QStringLiteral("<absent>"));
    }

    QTemporaryDir temp;
    std::unique_ptr<app::SettingsStore> store;
    RecordingDialogService dialogs;
    std::unique_ptr<app::Form1> form;
    int draw = 1;
    int draws = 0;
    bool engineAvailable = true;
    std::vector<QUrl> openedUrls;
};

} // namespace brindlemark::testing
