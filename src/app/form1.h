#pragma once
// The main window. Its constructor only builds the controls; Form_Load runs the start-up
// sequence (centre, skin, hand pointer, home-page draw, splash, caption and icon, list column,
// scope, chooser, conversion, engine check) and startUp() runs it and then shows the window.
// Every box goes through the DialogService, every remembered choice through the
// SettingsStore, and the button handlers report failures through HandlerSteps.

#include "app/form1_controls.h"
#include "app/startup_hooks.h"
#include "filelist/file_list_model.h"

#include <QCursor>
#include <QWidget>
#include <memory>
#include <optional>

namespace brindlemark::splash {
class Splash;
}

namespace brindlemark::app {

class DialogService;
class SettingsStore;

// Pointer states of the window.
namespace pointer {
inline constexpr int kDefault = 0;
inline constexpr int kHourglass = 11;
inline constexpr int kCustom = 99; // the hand pointer, or the arrow without its file
} // namespace pointer

class Form1 : public QWidget {
    Q_OBJECT
  public:
    Form1(DialogService& dialogs, SettingsStore& settings, StartupHooks hooks,
          QWidget* parent = nullptr);
    ~Form1() override;

    // Form_Load, then show the window.
    void startUp();

    const Form1Controls& controls() const { return ui_; }
    filelist::FileListModel& fileList() { return fileList_; }
    DialogService& dialogs() { return dialogs_; }
    SettingsStore& settings() { return settings_; }
    const ProgramFiles& programFiles() const { return hooks_.programFiles; }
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

    // Handlers of the buttons that add files and run the conversion; they do nothing here.
    // A window that does more overrides them (see form1_factory.h).
    virtual void PushButton1_Click() {}
    virtual void PushButton2_Click() {}
    virtual void PushButton4_Click() {}
    virtual void PushButton5_Click() {}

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

    DialogService& dialogs_;
    SettingsStore& settings_;
    StartupHooks hooks_;
    filelist::FileListModel fileList_;
    Form1Controls ui_;
    std::unique_ptr<splash::Splash> splash_;
    std::optional<QCursor> handCursor_;
    int pointerState_ = pointer::kDefault;
    bool skinApplied_ = false;
};

} // namespace brindlemark::app
