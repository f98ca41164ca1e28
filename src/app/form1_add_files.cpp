// The three buttons that fill the list: "Add Excel Files" (the file dialog), "Add All Excel
// Files In Folder" (a folder tree walked for one extension, on a worker thread behind a
// progress window) and "Load Sample/Example Files" (the folder Samples beside the program).
// Each appends full paths at the end of the list.

#include "app/dialog_service.h"
#include "app/form1.h"
#include "app/handler_steps.h"
#include "app/run/conversion_run.h"
#include "app/walk/folder_walk_dialog.h"
#include "app/walk/folder_walk_job.h"
#include "app/workbook_file_filters.h"
#include "desktop/settings_store.h"
#include "filelist/walk/add_files_routes.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>
#include <exception>

namespace brindlemark::app {
namespace {

const QString kExtension = QStringLiteral("Extension");

QString toListText(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

// Shows every folder the walk could not read as a report of the statement that walked it.
void reportFailures(HandlerSteps& steps, int number,
                    const std::vector<filelist::WalkFailure>& failures) {
    for (const filelist::WalkFailure& failure : failures)
        steps.step(number, [&] { throw filelist::FolderReadError(failure); });
}

} // namespace

std::optional<filelist::CollectedFiles> Form1::walkFolders(filelist::FolderWalk walk) {
    setBusy(true);
    const auto idle = qScopeGuard([this] { setBusy(false); });
    FolderWalkJob job(std::move(walk));
    FolderWalkDialog progress(job, this);
    job.start();
    progress.exec(); // until the walk has ended, or stopped after Cancel
    // Closed some other way (the program quitting): the walk is not waited for to its end.
    if (!job.isFinished()) job.cancel();
    filelist::WalkOutcome outcome = job.takeOutcome();
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    // A cancelled walk adds nothing, not even the files found before Cancel, and reports no
    // unreadable folder: the user asked for nothing to happen.
    if (outcome.cancelled) return std::nullopt;
    return std::move(outcome.collected);
}

void Form1::PushButton1_Click() {
    HandlerSteps::run(dialogs_, "PushButton1_Click", [this](HandlerSteps& steps) {
        QStringList chosen;
        // The dialog starts without a proposed name and allows several files at once.
        steps.step(108, [&] {
            chosen = dialogs_.openFiles(
                QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
                workbookFileFilter());
        });
        if (steps.jumpIf(110, [&] { return chosen.isEmpty(); })) return;
        if (steps.test(114, [&] { return chosen.size() == 1; })) {
            steps.step(116, [&] { fileList_.append(chosen.front()); });
            return;
        }
        // The dialog already gives full paths, each with a single separator. Whatever it gives
        // is listed, also names that match none of its filters.
        steps.forLoop(
            122, 134, [&] { return static_cast<int>(chosen.size()); },
            [&](int number) { steps.step(132, [&] { fileList_.append(chosen.at(number - 1)); }); });
    });
}

void Form1::PushButton5_Click() {
    HandlerSteps::run(dialogs_, "PushButton5_Click", [this](HandlerSteps& steps) {
        QString typed;
        steps.step(100, [&] {
            typed = dialogs_.inputBox(
                QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                               "files, doc for all doc files, etc.)"),
                kProgramTitle, QStringLiteral("xl*"));
        });
        if (steps.jumpIf(102, [&] { return typed.isEmpty(); })) return;
        steps.step(104, [&] { settings_.writeSetting(kExtension, typed); });
        QString folder;
        steps.step(106,
                   [&] { folder = dialogs_.pickFolder(QStringLiteral("Please select folder:")); });
        if (steps.jumpIf(108, [&] { return folder.isEmpty(); })) return;
        steps.step(110, [this] { setPointerState(pointer::kHourglass); });

        std::optional<filelist::CollectedFiles> collected;
        steps.step(114, [&] {
            collected =
                walkFolders([start = toFileSystemPath(folder), extension = typed.toStdString()](
                                const filelist::WalkObserver& observer) {
                    return filelist::collectFilesByExtension(start, extension, observer);
                });
        });
        if (collected) {
            // An unreadable folder is reported; the files of every other folder are listed.
            reportFailures(steps, 114, collected->failures);
            steps.forLoop(
                116, 130, [&] { return static_cast<int>(collected->files.size()); },
                [&](int number) {
                    steps.step(128,
                               [&] { fileList_.append(toListText(collected->files[number - 1])); });
                });
        }
        steps.step(132, [this] { setPointerState(pointer::kDefault); });
    });
}

void Form1::PushButton4_Click() {
    HandlerSteps::run(dialogs_, "PushButton4_Click", [this](HandlerSteps& steps) {
        const QString samplesFolder = hooks_.programFiles.locate(QStringLiteral("Samples"));
        filelist::CollectedFiles samples;
        steps.step(100, [&] {
            samples = filelist::collectSampleFiles(
                toFileSystemPath(QFileInfo(samplesFolder).absolutePath()));
        });
        reportFailures(steps, 100, samples.failures);
        steps.forLoop(
            102, 104, [&] { return static_cast<int>(samples.files.size()); },
            [&](int number) { fileList_.append(toListText(samples.files[number - 1])); });
        int answer = box::kAnswerNo;
        steps.step(106, [&] {
            answer = dialogs_.messageBox(
                QStringLiteral("Would you like this software to open the folder where these sample "
                               "files are stored (so that you can view them before working with "
                               "them)?"),
                kProgramTitle, box::kYesNo);
        });
        steps.step(108, [&] {
            if (answer == box::kAnswerYes && hooks_.openUrl)
                hooks_.openUrl(QUrl::fromLocalFile(QDir::cleanPath(samplesFolder)));
        });
    });
}

} // namespace brindlemark::app
