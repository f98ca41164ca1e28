// "Start Converting": every listed workbook in list order, each in its own application object
// of the engine that can open it. The files are converted on a worker thread while the
// window stays live behind a modal progress window; whatever the run needs from the window
// (a failure report, the block picker, the pointer) is asked for on the window's thread. The
// per-file work is the shared conversion::convertFile, through ConversionRun.

#include "app/dialog_service.h"
#include "app/form1.h"
#include "app/handler_steps.h"
#include "app/run/conversion_progress_dialog.h"
#include "app/run/conversion_run.h"
#include "app/run/running_spreadsheet_question.h"
#include "spreadsheet/engine_set.h"
#include "spreadsheet/numfmt/number_locale.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>

namespace brindlemark::app {

namespace {

// Runs work on the window's thread and waits for it: the worker needs the answer (a picked
// block) or must not go on before the user has seen a report.
template <typename Work>
void onWindowThread(QObject* window, Work&& work) {
    QMetaObject::invokeMethod(window, std::forward<Work>(work), Qt::BlockingQueuedConnection);
}

} // namespace

void Form1::PushButton2_Click() {
    HandlerSteps::run(dialogs_, "PushButton2_Click", [this](HandlerSteps& steps) {
        if (steps.jumpIf(102, [this] { return fileList_.count() <= 0; })) {
            steps.step(158, [this] {
                dialogs_.messageBox(QStringLiteral("No files added."), kProgramTitle, box::kOkOnly);
            });
            return;
        }
        steps.step(104, [this] { setPointerState(pointer::kHourglass); });
        if (!steps.jumpIf(106, [this] { return CancelForRunningSpreadsheet(); })) {
            setBusy(true);
            const RunTally tally = convertListedFiles(steps);
            setBusy(false);
            // Files that converted with something left undone (formula results that could
            // not be refreshed) are named once, before the run's closing box.
            if (!tally.warnings.isEmpty())
                dialogs_.messageBox(tally.warnings.trimmed(), kProgramTitle, box::kExclamation);
            steps.step(154, [&] {
                dialogs_.messageBox(closingText(tally), kProgramTitle, box::kOkOnly);
            });
        }
        steps.step(156, [this] { setPointerState(pointer::kDefault); });
    });
}

bool Form1::CancelForRunningSpreadsheet() {
    std::optional<RunningSpreadsheet> running;
    try {
        if (runHooks_.findRunningSpreadsheet) running = runHooks_.findRunningSpreadsheet();
    } catch (...) {
        running.reset(); // a probe that fails has found nothing
    }
    if (!running) return false;
    const QString question = QString::fromStdString(runningSpreadsheetQuestion(*running));
    return dialogs_.messageBox(question, kProgramTitle, box::kYesNo) != box::kAnswerYes;
}

RunTally Form1::convertListedFiles(HandlerSteps& steps) {
    RunTally tally;
    QStringList paths;
    steps.step(108, [&] {
        for (int number = 1; number <= fileList_.count(); ++number)
            paths << fileList_.item(number);
    });
    tally.files = static_cast<int>(paths.size());
    if (paths.isEmpty()) return tally;

    std::atomic<bool> cancel{false};
    RunChoices choices;
    choices.scope = static_cast<conversion::Scope>(scopeCode());
    choices.options.position = conversionPosition();
    choices.options.locale = numfmt::NumberLocale::fromEnvironment();
    choices.options.cancel = &cancel;

    ConversionProgressDialog progress(tally.files, this);
    connect(&progress, &ConversionProgressDialog::canceled, this, [&] { cancel = true; });
    progress.show();

    // Everything the worker touches from the window goes through onWindowThread; the tally
    // is the worker's until the thread has finished.
    const auto work = [&] {
        // The engines live and die on this thread: an office they start ends with it.
        spreadsheet::EngineSet engines(choices.options.locale);
        ConversionRun run(
            [&engines](const std::filesystem::path& path) { return engines.applicationFor(path); },
            choices,
            [&](spreadsheet::Workbook& workbook) {
                std::optional<PickedBlock> block;
                onWindowThread(this, [&] {
                    if (runHooks_.pickBlock) block = runHooks_.pickBlock(workbook, &progress);
                });
                return block;
            },
            [&](int number, const QString& description) {
                onWindowThread(this, [&] { steps.fail(number, description); });
            },
            [this](int) {
                QMetaObject::invokeMethod(
                    this, [this] { setPointerState(pointer::kHourglass); }, Qt::QueuedConnection);
            });
        for (int number = 1; number <= tally.files && !cancel; ++number) {
            const QString path = paths[number - 1];
            QMetaObject::invokeMethod(
                &progress, [&progress, number, path] { progress.showFile(number, path); },
                Qt::QueuedConnection);
            const FileRunResult result = run.convertFile(path);
            if (result.saved) ++tally.converted;
            for (const std::string& warning : result.warnings)
                tally.warnings += path + QStringLiteral(": ") + QString::fromStdString(warning) +
                                  QStringLiteral("\n\n");
            QMetaObject::invokeMethod(
                &progress, [&progress, number] { progress.showFinishedFiles(number); },
                Qt::QueuedConnection);
        }
    };
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // The program may be quitting while a file is still in hand: stop it, and keep serving
    // what it asks of this thread until it has stopped.
    cancel = true;
    while (!worker->wait(QDeadlineTimer(20)))
        QCoreApplication::processEvents();
    tally.cancelled = cancel.load() && progress.wasCanceled();
    return tally;
}

} // namespace brindlemark::app
