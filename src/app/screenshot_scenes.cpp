// brindlemark_scenes OUTPUT_FOLDER: saves pictures of the windows with content, for looking at
// them without a person present: the main window with a filled list, the block picker over a
// sample workbook and the progress window of a run. Settings go to a temporary folder and no
// box waits for an answer.

#include "app/blockpicker/block_picker_dialog.h"
#include "app/dialog_service.h"
#include "app/form1.h"
#include "app/run/conversion_progress_dialog.h"
#include "desktop/settings_store.h"
#include "splash/splash.h"
#include "spreadsheet/engine_set.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using namespace brindlemark;

// Answers every box with its default and asks nothing.
class SilentDialogs final : public app::DialogService {
  public:
    // Yes/No boxes answer No, so any question the scenes raise is declined; every other box counts
    // as answered with OK.
    int messageBox(const QString&, const QString&, int style) override {
        return (style & 0x7) == app::box::kYesNo ? app::box::kAnswerNo : app::box::kAnswerOk;
    }
    // Empty answers are what a cancelled prompt or picker returns.
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFiles(const QString&, const QString&) override { return {}; }
    QString pickFolder(const QString&) override { return {}; }
};

bool save(QWidget& window, const QString& path) {
    // Pending events are processed first so that layout and painting reach the widget before it is
    // grabbed.
    QApplication::processEvents();
    const bool saved = window.grab().save(path);
    // Success goes to stdout and failure to stderr, one line for each picture.
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "could not write",
                 qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: brindlemark_scenes OUTPUT_FOLDER\n");
        // Exit code 2 marks a usage error, apart from 1 for a failed picture or missing samples.
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates missing parent folders; its result is not checked, so a folder that
    // cannot be made shows up as failed saves.
    QDir().mkpath(output.absolutePath());
    // The temporary folder and its settings file are removed when config goes out of scope at the
    // end of main.
    QTemporaryDir config;
    desktop::SettingsStore settings =
        desktop::SettingsStore::iniFile(config.filePath(QStringLiteral("Morvantis.ini")));
    SilentDialogs dialogs;

    app::StartupHooks hooks = app::StartupHooks::forRunningProgram();
    // A fixed draw, no URL opening and no splash hold make startup the same on every run and keep
    // it from waiting.
    hooks.drawOneToHundred = [] { return 1; };
    hooks.openUrl = [](const QUrl&) {};
    hooks.splashHold = std::chrono::milliseconds(0);
    app::Form1 form(dialogs, settings, hooks);
    form.startUp();
    // The splash window, if startUp made one, is closed so that it does not cover the list in the
    // picture.
    if (form.splashWindow() != nullptr) form.splashWindow()->close();
    form.PushButton4_Click(); // the sample workbooks
    const QString firstSample = form.fileList().entries().value(0);
    // The appended path is only text in the list; nothing here opens it.
    form.fileList().append(QDir::home().filePath(QStringLiteral("Reports/2013/Survey.xlsx")));
    bool ok = save(form, output.filePath(QStringLiteral("brindlemark-list.png")));

    // The list picture is saved before this check, so with no samples it is still written, but the
    // program exits with 1.
    if (firstSample.isEmpty()) {
        std::fprintf(stderr, "no sample workbooks beside the program; build bm_samples\n");
        return 1;
    }
    spreadsheet::EngineSet engines(numfmt::NumberLocale::usEnglish());
    const auto workbookApplication = engines.applicationFor(firstSample.toStdString());
    spreadsheet::Workbook& workbook = workbookApplication->open(firstSample.toStdString());
    {
        app::BlockPickerDialog picker(workbook, &form);
        picker.resize(640, 420);
        picker.show();
        // Marks a block on the active sheet so that the picture shows a selection.
        picker.selectBlock(workbook.activeSheetIndex(), {{2, 2}, {5, 3}});
        // Putting the save before "&& ok" makes each picture be attempted even when an earlier one
        // failed.
        ok = save(picker, output.filePath(QStringLiteral("brindlemark-blockpicker.png"))) && ok;
    }
    {
        // The window is shown at file 2 of the list's count without running any conversion;
        // value(1) gives an empty path if the list holds fewer entries.
        app::ConversionProgressDialog progress(form.fileList().count(), &form);
        progress.show();
        progress.showFile(2, form.fileList().entries().value(1));
        ok = save(progress, output.filePath(QStringLiteral("brindlemark-progress.png"))) && ok;
    }
    // The scoped blocks have already destroyed the picker before the application that opened its
    // workbook quits.
    workbookApplication->quit();
    return ok ? 0 : 1;
}
