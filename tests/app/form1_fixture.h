#pragma once
// A main window on temporary folders: its own settings file, a program folder to put
// HAND-M.CUR, x/o.cjs, Splash/ or Samples/ into, a scripted dialog service, recorded page
// openings, a scripted check for an open spreadsheet application and a scripted block picker.

#include "app/form1.h"
#include "app/settings_store.h"
#include "recording_dialog_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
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
        form->runHooks().findRunningSpreadsheet = [this] {
            ++probes;
            return runningSpreadsheet;
        };
        form->runHooks().pickBlock = [this](spreadsheet::Workbook& workbook, QWidget*) {
            pickedIn.push_back(workbook.path());
            std::optional<app::PickedBlock> answer;
            if (!blockAnswers.empty()) {
                answer = blockAnswers.front();
                blockAnswers.pop_front();
            }
            if (whilePicking) whilePicking();
            return answer;
        };
        form->startUp();
        return *form;
    }

    QString stored(const QString& key) const {
        // A separate store on the same file: what reached the disk.
        return app::SettingsStore::iniFile(settingsPath())
            .readSetting(key, QStringLiteral("<absent>"));
    }

    // The temporary folder the test works in.
    std::filesystem::path folder() const { return temp.path().toStdString(); }

    // The file list's entries, in order.
    std::vector<QString> listed() const {
        const QStringList& entries = form->fileList().entries();
        return {entries.begin(), entries.end()};
    }

    QTemporaryDir temp;
    std::unique_ptr<app::SettingsStore> store;
    RecordingDialogService dialogs;
    std::unique_ptr<app::Form1> form;
    int draw = 1;
    int draws = 0;
    bool engineAvailable = true;
    std::vector<QUrl> openedUrls;

    std::optional<app::RunningSpreadsheet> runningSpreadsheet; // none open unless set
    int probes = 0;
    std::deque<std::optional<app::PickedBlock>> blockAnswers; // Cancel when empty
    std::vector<std::filesystem::path> pickedIn;              // workbooks shown in the picker
    std::function<void()> whilePicking;                       // runs while a picker is up
};

} // namespace brindlemark::testing
