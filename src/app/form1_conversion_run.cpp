// "Start Converting": every listed workbook in list order, each in its own application object
// of the engine that can open it, with a modal progress window that can stop the run after
// the file in hand. The per-file work is ConversionRun's.

#include "app/dialog_service.h"
#include "app/form1.h"
#include "app/handler_steps.h"
#include "app/run/conversion_progress_dialog.h"
#include "app/run/conversion_run.h"
#include "app/run/running_spreadsheet_question.h"
#include "spreadsheet/engine_set.h"
#include "spreadsheet/numfmt/number_locale.h"

#include <optional>

namespace brindlemark::app {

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
            convertListedFiles(steps);
            steps.step(154, [this] {
                dialogs_.messageBox(QStringLiteral("Done."), kProgramTitle, box::kOkOnly);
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

void Form1::convertListedFiles(HandlerSteps& steps) {
    RunChoices choices;
    choices.scope = static_cast<conversion::Scope>(scopeCode());
    choices.options.position = conversionPosition();
    choices.options.locale = numfmt::NumberLocale::fromEnvironment();

    // One engine set serves the run; an office process it starts ends with it.
    spreadsheet::EngineSet engines(choices.options.locale);
    std::optional<ConversionProgressDialog> progress;
    QString warnings;
    ConversionRun run(
        steps,
        [&engines](const std::filesystem::path& path) { return engines.applicationFor(path); },
        choices,
        [this, &progress](spreadsheet::Workbook& workbook) -> std::optional<PickedBlock> {
            if (!runHooks_.pickBlock) return std::nullopt;
            QWidget* parent = progress ? static_cast<QWidget*>(&*progress) : this;
            return runHooks_.pickBlock(workbook, parent);
        },
        [this] { setPointerState(pointer::kHourglass); });

    steps.forLoop(
        108, 146,
        [this, &progress] {
            const int fileCount = fileList_.count();
            progress.emplace(fileCount, this);
            progress->show();
            return fileCount;
        },
        [&](int number) {
            // Cancel lets the file in hand finish; the remaining ones are left alone.
            if (progress && progress->wasCanceled()) return;
            QString path;
            bool listed = false;
            steps.step(110, [&] {
                path = fileList_.item(number);
                listed = true;
            });
            if (!listed) return;
            if (progress) progress->showFile(number, path);
            for (const std::string& warning : run.convertFile(path).warnings)
                warnings += path + QStringLiteral(": ") + QString::fromStdString(warning) +
                            QStringLiteral("\n\n");
        });
    progress.reset();
    // Files that converted with something left undone (formula results that could not be
    // refreshed) are named once, before the run's closing box.
    if (!warnings.isEmpty())
        dialogs_.messageBox(warnings.trimmed(), kProgramTitle, box::kExclamation);
}

} // namespace brindlemark::app
