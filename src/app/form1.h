#pragma once
// The main window. Its constructor only builds the controls; Form_Load runs the start-up
// sequence (centre, skin, hand pointer, home-page draw, splash, caption and icon, list column,
// scope, chooser, conversion, engine check) and startUp() runs it and then shows the window.
// Every box goes through the DialogService, every remembered choice through the
// SettingsStore, and the button handlers report failures through HandlerSteps.

#include "app/form1_controls.h"
#include "app/run/conversion_run.h"
#include "app/run_hooks.h"
#include "app/startup_hooks.h"
#include "filelist/file_list_model.h"
#include "filelist/walk/walk_task.h"

#include <QCursor>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

namespace brindlemark::splash {
class Splash;
}
namespace brindlemark::desktop {
class SettingsStore;
}

namespace brindlemark::app {

class DialogService;
class HandlerSteps;

// Pointer states of the window.
namespace pointer {
inline constexpr int kDefault = 0;
inline constexpr int kHourglass = 11;
inline constexpr int kCustom = 99; // the hand pointer, or the arrow without its file
} // namespace pointer

class Form1 : public QWidget {
    Q_OBJECT
  public:
    Form1(DialogService& dialogs, desktop::SettingsStore& settings, StartupHooks hooks,
          QWidget* parent = nullptr);
    ~Form1() override;

    // Form_Load, then show the window.
    void startUp();

    const Form1Controls& controls() const { return ui_; }
    filelist::FileListModel& fileList() { return fileList_; }
    DialogService& dialogs() { return dialogs_; }
    desktop::SettingsStore& settings() { return settings_; }
    const desktop::ProgramFiles& programFiles() const { return hooks_.programFiles; }
    splash::Splash* splashWindow() const { return splash_.get(); }

    // 0 default arrow, 11 hourglass, 99 custom (hand).
    int pointerState() const { return pointerState_; }
    void setPointerState(int state);
    // Whether HAND-M.CUR was loaded at start.
    bool hasHandPointer() const { return handCursor_.has_value(); }

    // The 0-based place of the chosen conversion in Combo1, -1 when none.
    int conversionPosition() const;
    // 1 Entire workbook, 2 Active sheet, 3 Block of specific cells, 0 none selected.
    int scopeCode() const;

    // Start-up sequence and its parts.
    void Form_Load();
    void ApplySkin();
    bool skinApplied() const { return skinApplied_; }
    void LoadHandPointer();
    void MaybeOpenHomePage();
    void CheckSpreadsheetInstalled();

    // While a conversion run or a folder walk is going, the buttons that would start more
    // work or change the list (add files, add folder, samples, Start, Clear List) are
    // disabled, and so are drops and the list's removal gestures.
    void setBusy(bool busy);
    bool busy() const { return busy_; }

    // The check for an open spreadsheet application and the block picker of the run.
    RunHooks& runHooks() { return runHooks_; }

    // "Add Excel Files", "Add All Excel Files In Folder", "Load Sample/Example Files"
    // (form1_add_files.cpp).
    void PushButton1_Click();
    void PushButton5_Click();
    void PushButton4_Click();
    // "Start Converting" (form1_conversion_run.cpp).
    void PushButton2_Click();
    // True when a spreadsheet application is open and the user chose not to go on.
    bool CancelForRunningSpreadsheet();
    // Local files and folders dropped onto the list, in the drop's order (form1_drop.cpp).
    void ListView1_OLEDragDrop(const QStringList& droppedPaths);

    void PushButton3_Click();
    void PushButton7_Click();
    void Combo1_Click();
    void Combo1_Change();
    void Option3_Click();
    void Option4_Click();
    void Option5_Click();
    void ListView1_DblClick();
    void ListView1_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void Form_Unload();

    // Hover handlers: a button shows the hand; background, frames and list the arrow. Neither
    // replaces the hourglass.
    void PushButton_MouseMove();
    void Background_MouseMove();

  signals:
    // The window was closed: the program ends.
    void unloaded();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void connectHandlers();
    void restoreScope();
    void fillChooser();
    void restoreConversion();
    void remember(const QString& key, const QString& value);
    // Steps 108 to 146 of the run: every listed file, on a worker thread, with the progress
    // window up; what the run did, for its closing box.
    RunTally convertListedFiles(HandlerSteps& steps);
    // Runs a folder walk on a worker thread behind its progress window, with the window busy
    // meanwhile (form1_add_files.cpp). The files found, or nothing when the user cancelled.
    std::optional<filelist::CollectedFiles> walkFolders(filelist::FolderWalk walk);

    DialogService& dialogs_;
    desktop::SettingsStore& settings_;
    StartupHooks hooks_;
    RunHooks runHooks_ = RunHooks::forRunningProgram();
    filelist::FileListModel fileList_;
    Form1Controls ui_;
    std::unique_ptr<splash::Splash> splash_;
    std::optional<QCursor> handCursor_;
    int pointerState_ = pointer::kDefault;
    bool skinApplied_ = false;
    bool busy_ = false;
};

} // namespace brindlemark::app
