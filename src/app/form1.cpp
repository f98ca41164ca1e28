/*
 * Runs the program's main window. The constructor builds the controls and connects their signals
 * to handlers named after each control and event; startUp then runs Form_Load and shows the
 * window. Form_Load centres and skins the window, loads the hand pointer, shows the splash and
 * restores the scope option and the conversion from the settings store. Later choices are written
 * back through remember, which shows any write failure in a message box. setBusy's flag guards
 * removals from the file list, and the pointer state decides which cursor mouse moves bring.
 */
#include "app/form1.h"

#include "app/dialog_service.h"
#include "app/handler_steps.h"
#include "app/skin.h"
#include "conversion/conversion_table.h"
#include "desktop/center_form.h"
#include "desktop/settings_store.h"
#include "desktop/twips.h"
#include "filelist/file_list_view.h"
#include "splash/splash.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

namespace brindlemark::app {
namespace {

// Looked up among the program's own files.
constexpr auto kHandPointerFile = "HAND-M.CUR";
constexpr auto kAboutPage = "about.html";
constexpr int kHomePageNumber = 7;
// Converted to pixels for this window in Form_Load.
constexpr int kListColumnWidth = 7000; // twips
constexpr auto kDefaultConversion = "Inch To Centimeter";

// Settings keys for the scope option and the conversion's name.
const QString kType = QStringLiteral("Type");
const QString kCombo = QStringLiteral("Combo");

} // namespace

// CustomizeWindowHint keeps only the listed decorations: title, system menu, minimize and close.
Form1::Form1(DialogService& dialogs, desktop::SettingsStore& settings, StartupHooks hooks,
             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs), settings_(settings), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("Form1"));
    setMouseTracking(true);
    ui_ = buildForm1Controls(*this, fileList_);
    // Made after the controls exist, since every connection names one of them.
    connectHandlers();
}

Form1::~Form1() = default;

void Form1::connectHandlers() {
    connect(ui_.PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(ui_.PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
    connect(ui_.PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });
    connect(ui_.PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
    connect(ui_.PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Click(); });
    connect(ui_.PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Click(); });
    // Both a pick by the user and a selection made by the program count as a click.
    connect(ui_.Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
    // Edited combo text is stored too, but only while an item is selected.
    connect(ui_.Combo1, &QComboBox::editTextChanged, this, [this] { Combo1_Change(); });
    // toggled fires for the option turned off as well; only the one turned on writes.
    connect(ui_.Option3, &QRadioButton::toggled, this, [this](bool on) {
        if (on) Option3_Click();
    });
    connect(ui_.Option4, &QRadioButton::toggled, this, [this](bool on) {
        if (on) Option4_Click();
    });
    connect(ui_.Option5, &QRadioButton::toggled, this, [this](bool on) {
        if (on) Option5_Click();
    });
    connect(ui_.ListView1, &filelist::FileListView::dblClick, this,
            [this] { ListView1_DblClick(); });
    connect(
        ui_.ListView1, &filelist::FileListView::keyDown, this,
        [this](int key, Qt::KeyboardModifiers modifiers) { ListView1_KeyDown(key, modifiers); });
    // Moves over the list count as background moves.
    connect(ui_.ListView1, &filelist::FileListView::mouseMoved, this,
            [this] { Background_MouseMove(); });
    // A drop is taken once its event has returned, so that a long folder walk does not keep
    // the program the files were dragged from waiting for the drop to finish.
    connect(
        ui_.ListView1, &filelist::FileListView::pathsDropped, this,
        [this](const QStringList& paths) { ListView1_OLEDragDrop(paths); }, Qt::QueuedConnection);
    // Tracking lets moves reach eventFilter without a button held.
    QWidget* const hoverAreas[] = {ui_.PushButton1, ui_.PushButton2, ui_.PushButton3,
                                   ui_.PushButton4, ui_.PushButton5, ui_.PushButton7,
                                   ui_.Frame1,      ui_.Frame2};
    for (QWidget* hovered : hoverAreas) {
        hovered->setMouseTracking(true);
        hovered->installEventFilter(this);
    }
}

void Form1::startUp() {
    // Runs before show, so the window first appears centred and restored.
    Form_Load();
    show();
}

void Form1::Form_Load() {
    desktop::centerForm(*this);
    ApplySkin();
    LoadHandPointer();
    MaybeOpenHomePage();
    splash_ = std::make_unique<splash::Splash>(settings_, hooks_.programFiles.locate("Splash"),
                                               hooks_.splashHold);
    splash_->SplashShow();
    setWindowTitle(QStringLiteral("Brindlemark"));
    setWindowIcon(QIcon(QStringLiteral(":/brindlemark/brindlemark.svg")));
    ui_.ListView1->header()->resizeSection(0, desktop::Twips::of(*this).x(kListColumnWidth));
    // The option and combo handlers are already connected, so restoring writes the restored values
    // back to the store.
    restoreScope();
    fillChooser();
    restoreConversion();
    CheckSpreadsheetInstalled();
}

void Form1::ApplySkin() {
    // Without the skin file, skinApplied_ stays false and the ordinary look stays.
    if (!hooks_.programFiles.fileExists(kSkinFile)) return;
    applySkinColours(*this);
    try {
        applySkinStyleSheet(*this, hooks_.programFiles.locate(kSkinFile));
    } catch (const std::exception&) {
        // An unreadable skin leaves the ordinary look; the program works the same.
    }
    // Set even when the style sheet failed, since the colours were already applied.
    skinApplied_ = true;
}

void Form1::LoadHandPointer() {
    // Cleared first, so a missing or unreadable file leaves no earlier cursor; setPointerState
    // then uses the default.
    handCursor_.reset();
    if (!hooks_.programFiles.fileExists(kHandPointerFile)) return;
    QPixmap picture;
    if (picture.load(hooks_.programFiles.locate(kHandPointerFile))) handCursor_.emplace(picture);
}

void Form1::MaybeOpenHomePage() {
    // Either hook may be missing; without the draw, the page never opens.
    if (!hooks_.drawOneToHundred || hooks_.drawOneToHundred() != kHomePageNumber) return;
    if (hooks_.openUrl) hooks_.openUrl(QUrl::fromLocalFile(hooks_.programFiles.locate(kAboutPage)));
}

void Form1::CheckSpreadsheetInstalled() {
    // A missing hook counts as not available, so the message is shown.
    const bool available = hooks_.spreadsheetEngineAvailable && hooks_.spreadsheetEngineAvailable();
    if (!available)
        dialogs_.messageBox(QStringLiteral("Excel is not installed on this computer. You need to "
                                           "have it installed to use this software."),
                            kProgramTitle, box::kOkOnly);
}

void Form1::restoreScope() {
    bool isNumber = false;
    // Example: a stored " 2 " trims to 2 and checks Option4. A number other than 1, 2 or 3 leaves
    // the options as built.
    double code = settings_.readSetting(kType, QStringLiteral("1")).trimmed().toDouble(&isNumber);
    if (!isNumber) code = 1; // a value the program never writes: the default
    if (code == 1)
        ui_.Option3->setChecked(true);
    else if (code == 2)
        ui_.Option4->setChecked(true);
    else if (code == 3)
        ui_.Option5->setChecked(true);
}

void Form1::fillChooser() {
    // Adding the first item to an empty combo makes it current and emits currentIndexChanged; the
    // blocker keeps that from storing the first name.
    const QSignalBlocker quiet(ui_.Combo1);
    for (const auto& entry : conversion::conversionTable())
        ui_.Combo1->addItem(
            QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    ui_.Combo1->setCurrentIndex(-1); // nothing chosen until the conversion is restored
}

void Form1::restoreConversion() {
    const QString stored = settings_.readSetting(kCombo, QString::fromUtf8(kDefaultConversion));
    // Exact and case-sensitive. An unknown stored name falls back to the default; if that is
    // absent too, -1 leaves nothing chosen and nothing is stored.
    int position = ui_.Combo1->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (position < 0)
        position = ui_.Combo1->findText(QString::fromUtf8(kDefaultConversion),
                                        Qt::MatchExactly | Qt::MatchCaseSensitive);
    ui_.Combo1->setCurrentIndex(position);
}

// Every setting write goes through here, so a failing store shows its message instead of throwing
// out of a handler.
void Form1::remember(const QString& key, const QString& value) {
    try {
        settings_.writeSetting(key, value);
    } catch (const std::exception& error) {
        dialogs_.messageBox(QString::fromUtf8(error.what()), kProgramTitle, box::kExclamation);
    }
}

int Form1::conversionPosition() const {
    return ui_.Combo1->currentIndex();
}

int Form1::scopeCode() const {
    if (ui_.Option3->isChecked()) return 1;
    if (ui_.Option4->isChecked()) return 2;
    if (ui_.Option5->isChecked()) return 3;
    // Only when no option is checked.
    return 0;
}

void Form1::Combo1_Click() {
    // Index -1 writes nothing, so an emptied combo keeps the stored name.
    if (ui_.Combo1->currentIndex() >= 0) remember(kCombo, ui_.Combo1->currentText());
}

void Form1::Combo1_Change() {
    if (ui_.Combo1->currentIndex() >= 0) remember(kCombo, ui_.Combo1->currentText());
}

void Form1::Option3_Click() {
    remember(kType, QStringLiteral("1"));
}
void Form1::Option4_Click() {
    remember(kType, QStringLiteral("2"));
}
void Form1::Option5_Click() {
    remember(kType, QStringLiteral("3"));
}

void Form1::setBusy(bool busy) {
    // PushButton3 is not in the list and stays enabled.
    busy_ = busy;
    for (QPushButton* button :
         {ui_.PushButton1, ui_.PushButton5, ui_.PushButton4, ui_.PushButton2, ui_.PushButton7})
        button->setEnabled(!busy);
}

void Form1::PushButton3_Click() {
    HandlerSteps::run(dialogs_, "PushButton3_Click", [this](HandlerSteps& steps) {
        steps.step(100, [this] {
            dialogs_.messageBox(QStringLiteral("The cells that you work on must be numbers only, "
                                               "not text or numbers and text."),
                                kProgramTitle, box::kOkOnly);
        });
    });
}

void Form1::PushButton7_Click() {
    HandlerSteps::run(dialogs_, "PushButton7_Click", [this](HandlerSteps& steps) {
        steps.step(100, [this] { fileList_.clear(); });
    });
}

void Form1::ListView1_DblClick() {
    // While busy, removal is skipped without a message.
    if (busy_) return; // the list is in use by a run or a walk
    try {
        // Every exception is swallowed.
        ui_.ListView1->removeSelected();
    } catch (...) {
        // Removal gestures never show a message.
    }
}

void Form1::ListView1_KeyDown(int key, Qt::KeyboardModifiers) {
    // Delete removes exactly as a double-click does, with the same busy guard.
    if (key == Qt::Key_Delete) ListView1_DblClick();
}

void Form1::Form_Unload() {
    // The splash exists only after Form_Load.
    if (splash_) splash_->close();
    emit unloaded();
}

void Form1::setPointerState(int state) {
    pointerState_ = state;
    // The hand cursor is used only when it loaded; otherwise the cursor falls back to the default.
    if (state == pointer::kHourglass)
        setCursor(Qt::WaitCursor);
    else if (state == pointer::kCustom && handCursor_)
        setCursor(*handCursor_);
    else
        unsetCursor();
}

void Form1::PushButton_MouseMove() {
    // An hourglass is never replaced by a hover.
    if (pointerState_ != pointer::kHourglass) setPointerState(pointer::kCustom);
}

void Form1::Background_MouseMove() {
    if (pointerState_ != pointer::kHourglass) setPointerState(pointer::kDefault);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (qobject_cast<QPushButton*>(watched) != nullptr) {
            PushButton_MouseMove();
        } else if (auto* frame = qobject_cast<QGroupBox*>(watched)) {
            // Moves over the options inside a frame are the options' own, not the frame's.
            const auto* move = static_cast<QMouseEvent*>(event);
            // The position is in the frame's coordinates, which childAt expects.
            if (frame->childAt(move->position().toPoint()) == nullptr) Background_MouseMove();
        }
    }
    // The base result is returned, so the watched widget still gets the event.
    return QWidget::eventFilter(watched, event);
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    // Only the background itself; moves that controls pass up are theirs.
    if (childAt(event->position().toPoint()) == nullptr) Background_MouseMove();
    QWidget::mouseMoveEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    // Every close runs Form_Unload, and accepting the event lets the window close.
    Form_Unload();
    event->accept();
}

} // namespace brindlemark::app
