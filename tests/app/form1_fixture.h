#pragma once
// A main window on temporary folders: its own settings file, a program folder to put
// HAND-M.CUR, x/o.cjs, Splash/ or Samples/ into, a scripted dialog service, recorded page
// openings, a scripted check for an open spreadsheet application and a scripted block picker.

#include "app/form1.h"
#include "desktop/settings_store.h"
#include "filelist/file_list_view.h"
#include "recording_dialog_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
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
        store = std::make_unique<desktop::SettingsStore>(
            desktop::SettingsStore::iniFile(settingsPath()));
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
        result.programFiles = desktop::ProgramFiles({programFolder()});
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
        return desktop::SettingsStore::iniFile(settingsPath())
            .readSetting(key, QStringLiteral("<absent>"));
    }

    // The temporary folder the test works in.
    std::filesystem::path folder() const { return temp.path().toStdString(); }

    // The file list's entries, in order.
    std::vector<QString> listed() const {
        const QStringList& entries = form->fileList().entries();
        return {entries.begin(), entries.end()};
    }

    // Local files and folders as drag data, as a file manager offers them.
    static std::unique_ptr<QMimeData> filesData(const std::vector<std::filesystem::path>& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const auto& path : paths)
            urls.append(QUrl::fromLocalFile(QString::fromStdU16String(path.u16string())));
        data->setUrls(urls);
        return data;
    }

    QWidget& listArea() { return *form->controls().ListView1->viewport(); }
    QPointF middle() { return QPointF(listArea().rect().center()); }

    // Drags the data over the list; returns whether the list accepted it and with what.
    std::pair<bool, Qt::DropAction>
    dragOver(const QMimeData& data, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
        QDragEnterEvent enter(middle().toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&listArea(), &enter);
        return {enter.isAccepted(), enter.dropAction()};
    }

    // Drags the data over the list and drops it. The window takes a drop once the drop event
    // has returned, so the events posted meanwhile are handled before this returns.
    std::pair<bool, Qt::DropAction>
    drop(const QMimeData& data, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
        dragOver(data, offered);
        QDropEvent release(middle(), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&listArea(), &release);
        QCoreApplication::processEvents();
        return {release.isAccepted(), release.dropAction()};
    }

    QTemporaryDir temp;
    std::unique_ptr<desktop::SettingsStore> store;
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
