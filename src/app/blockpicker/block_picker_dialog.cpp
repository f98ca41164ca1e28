/*
 * Runs the modal block picker over one workbook: the constructor gives each offered sheet a tab,
 * lays out the widgets and opens on the workbook's active sheet. Two paths keep the reference
 * field and the grid in step. A selection made with the mouse reaches followSelection, which
 * writes an absolute reference into the field. Typed text reaches followTypedText, which resolves
 * it and marks the cells through selectBlock. applyingTypedText_ is the shared flag that keeps the
 * second path from writing back into the field. Each tab's table model is made only when the tab
 * is first shown, and accept keeps a block only when the field holds a valid reference.
 */
#include "app/blockpicker/block_picker_dialog.h"

#include "app/blockpicker/sheet_reference_text.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>

namespace brindlemark::app {

using spreadsheet::CellRange;

namespace {

// Takes only the file name, decoded from its UTF-8 bytes, so names with non-ASCII letters show
// correctly in the title.
QString workbookFileName(const spreadsheet::Workbook& workbook) {
    const std::u8string name = workbook.path().filename().u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(name.data()),
                             static_cast<qsizetype>(name.size()));
}

// Letter case is ignored, so "sheet2!B2" finds a tab named "Sheet2".
bool sameSheetName(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

} // namespace

QString BlockPickerDialog::promptText() {
    return QStringLiteral("Highlight a block of cells with mouse");
}

BlockPickerDialog::BlockPickerDialog(spreadsheet::Workbook& workbook, QWidget* parent)
    : QDialog(parent), workbook_(workbook),
      buttons_(QDialogButtonBox::Ok | QDialogButtonBox::Cancel) {
    setWindowTitle(workbookFileName(workbook));
    setModal(true);

    // References to this sheet are written without a sheet name, and it is the fallback when no
    // tab is current.
    openingSheet_ = workbook.activeSheetIndex();
    // Hidden sheets are not offered, except the active one, which the window opens on.
    for (std::size_t index = 0; index < workbook.worksheetCount(); ++index)
        if (index == openingSheet_ || !workbook.worksheet(index).hidden())
            tabSheets_.push_back(index);
    // One empty slot per tab, which modelOfTab fills on first use. Example: five sheets, where
    // sheet 2 is hidden and not active, give tabSheets_ {0, 1, 3, 4} and four slots.
    models_.resize(tabSheets_.size());
    for (std::size_t tab = 0; tab < tabSheets_.size(); ++tab)
        tabs_.addTab(QString::fromStdString(workbook.worksheet(tabSheets_[tab]).name()));

    prompt_.setText(promptText());
    prompt_.setBuddy(&reference_);
    // Extended selection lets a block be dragged or shift-clicked; editing is off because the grid
    // only shows cells.
    grid_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_.setWordWrap(false);
    // Fixed row heights keep the view from measuring rows it never shows.
    grid_.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The tabs sit under the grid, as in a spreadsheet.
    tabs_.setShape(QTabBar::RoundedSouth);
    tabs_.setExpanding(false);

    // Top to bottom: prompt, field, grid (which takes all spare height), tabs, buttons.
    layout_.addWidget(&prompt_);
    layout_.addWidget(&reference_);
    layout_.addWidget(&grid_, 1);
    layout_.addWidget(&tabs_);
    layout_.addWidget(&buttons_);
    setLayout(&layout_);
    resize(760, 520);

    connect(&buttons_, &QDialogButtonBox::accepted, this, &BlockPickerDialog::accept);
    connect(&buttons_, &QDialogButtonBox::rejected, this, &BlockPickerDialog::reject);
    // textEdited fires only for the user's own edits and not for setText, so followSelection's
    // writes do not come back here.
    connect(&reference_, &QLineEdit::textEdited, this, &BlockPickerDialog::followTypedText);
    // Tab changes made by selectBlock also arrive here.
    connect(&tabs_, &QTabBar::currentChanged, this, &BlockPickerDialog::showSheetOfTab);

    // The opening sheet was added even when hidden, so it has a tab whenever it is a valid sheet
    // index.
    const int openingTab = tabOfSheet(openingSheet_);
    // The first addTab already made tab 0 current before this signal was connected, so no signal
    // comes when openingTab is 0.
    tabs_.setCurrentIndex(openingTab);
    showSheetOfTab(openingTab); // also when the index did not change
}

BlockPickerDialog::~BlockPickerDialog() = default;

std::optional<PickedBlock> BlockPickerDialog::pickBlock(spreadsheet::Workbook& workbook,
                                                        QWidget* parent) {
    // exec blocks until OK, Cancel or close; the result is read before the dialog on the stack is
    // destroyed.
    BlockPickerDialog dialog(workbook, parent);
    dialog.exec();
    return dialog.chosenBlock();
}

QPushButton* BlockPickerDialog::okButton() const {
    return buttons_.button(QDialogButtonBox::Ok);
}

// A negative tab occurs only while the bar has no current tab.
std::size_t BlockPickerDialog::shownSheetIndex() const {
    const int tab = tabs_.currentIndex();
    return tab < 0 ? openingSheet_ : tabSheets_[static_cast<std::size_t>(tab)];
}

// A linear search; it returns -1 for a hidden sheet that is not the opening one.
int BlockPickerDialog::tabOfSheet(std::size_t sheetIndex) const {
    for (std::size_t tab = 0; tab < tabSheets_.size(); ++tab)
        if (tabSheets_[tab] == sheetIndex) return static_cast<int>(tab);
    return -1;
}

// Only sheets with tabs can be named, and the first case-insensitive match wins.
std::optional<std::size_t> BlockPickerDialog::sheetNamed(const std::string& name) const {
    for (std::size_t sheet : tabSheets_)
        if (sameSheetName(workbook_.worksheet(sheet).name(), name)) return sheet;
    return std::nullopt;
}

// Callers pass a valid tab; the model is built for the tab's sheet the first time it is asked for.
SheetTableModel& BlockPickerDialog::modelOfTab(int tab) {
    auto& model = models_[static_cast<std::size_t>(tab)];
    if (!model)
        model = std::make_unique<SheetTableModel>(
            workbook_.worksheet(tabSheets_[static_cast<std::size_t>(tab)]));
    return *model;
}

void BlockPickerDialog::showSheetOfTab(int tab) {
    // Rejects -1 and any index past the tabs.
    if (tab < 0 || static_cast<std::size_t>(tab) >= tabSheets_.size()) return;
    SheetTableModel& model = modelOfTab(tab);
    // Showing the same model again keeps the current selection.
    if (grid_.model() == &model) return;

    QItemSelectionModel* previous = grid_.selectionModel();
    grid_.setModel(&model);
    // The view makes a fresh selection model for every model it is given and keeps the old.
    if (previous && previous->parent() == &grid_) previous->deleteLater();
    // Connected anew each time, because the previous connection belonged to the replaced selection
    // model.
    connect(grid_.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BlockPickerDialog::followSelection);

    // While typed text is applied, selectBlock sets the selection right after this, so the
    // first-cell default is skipped.
    if (!applyingTypedText_) {
        // A sheet starts with its first cell marked, as a spreadsheet shows it.
        grid_.selectionModel()->setCurrentIndex(model.index(0, 0),
                                                QItemSelectionModel::ClearAndSelect);
    }
}

void BlockPickerDialog::followSelection() {
    // This keeps the user's typed text, such as "b2:d5", from being replaced with the absolute
    // form while they type.
    if (applyingTypedText_) return;
    const QItemSelection selection = grid_.selectionModel()->selection();
    // With nothing marked, the field is emptied and OK is disabled.
    if (selection.isEmpty()) {
        reference_.clear();
        okButton()->setEnabled(false);
        return;
    }
    // Several marked areas: the first one counts, as with a spreadsheet's range prompt.
    const QItemSelectionRange& area = selection.first();
    // The cast holds because showSheetOfTab only ever gives the grid a SheetTableModel.
    const auto& model = static_cast<const SheetTableModel&>(*grid_.model());
    // Converts Qt's 0-based positions to 1-based cells: rows 1 to 4 and columns 1 to 3 become
    // B2:D5.
    const CellRange range{model.cellAt(area.topLeft()), model.cellAt(area.bottomRight())};
    const std::size_t sheet = shownSheetIndex();
    // On the opening sheet this gives "$B$2:$D$5"; on another sheet it gives "Sheet2!$B$2:$D$5".
    const std::string sheetName =
        sheet == openingSheet_ ? std::string{} : workbook_.worksheet(sheet).name();
    reference_.setText(QString::fromStdString(formatBlockReference(range, sheetName)));
    okButton()->setEnabled(true);
}

void BlockPickerDialog::followTypedText(const QString& text) {
    const std::optional<PickedBlock> block = resolve(text);
    // OK follows validity on every keystroke.
    okButton()->setEnabled(block.has_value());
    if (!block) return;

    // The grid follows without rewriting what the user is typing.
    applyingTypedText_ = true;
    selectBlock(block->sheetIndex, block->range);
    // Brings the block's top-left cell, made current by selectBlock, into view.
    grid_.scrollTo(grid_.currentIndex());
    applyingTypedText_ = false;
}

std::optional<PickedBlock> BlockPickerDialog::resolve(const QString& text) const {
    // Surrounding spaces are dropped before parsing.
    const auto reference = spreadsheet::parseSheetRangeReference(text.trimmed().toStdString());
    if (!reference) return std::nullopt;
    // Without a sheet name, the block is on the sheet shown now.
    if (!reference->sheetName) return PickedBlock{shownSheetIndex(), reference->range};
    const auto sheet = sheetNamed(*reference->sheetName);
    // A name matching no tab, such as a hidden sheet's, gives nothing.
    if (!sheet) return std::nullopt;
    return PickedBlock{*sheet, reference->range};
}

std::optional<PickedBlock> BlockPickerDialog::currentBlock() const {
    return resolve(reference_.text());
}

void BlockPickerDialog::selectBlock(std::size_t sheetIndex, const CellRange& range) {
    const int tab = tabOfSheet(sheetIndex);
    // A sheet without a tab cannot be marked and is ignored.
    if (tab < 0) return;
    // This reaches showSheetOfTab, which installs the tab's model, so the model fetched next is
    // the one in the grid.
    tabs_.setCurrentIndex(tab);
    SheetTableModel& model = modelOfTab(tab);
    // Grows the table up to the block's last cell so that indexOf returns valid indexes for it.
    model.ensureCovers(range.last);
    const QModelIndex topLeft = model.indexOf(range.first);
    // NoUpdate moves the current cell to the top-left without touching the selection; the next
    // call then replaces the whole selection with the block, which reaches followSelection unless
    // typed text is being applied.
    grid_.selectionModel()->setCurrentIndex(topLeft, QItemSelectionModel::NoUpdate);
    grid_.selectionModel()->select(QItemSelection(topLeft, model.indexOf(range.last)),
                                   QItemSelectionModel::ClearAndSelect);
}

void BlockPickerDialog::typeReference(const QString& text) {
    reference_.setText(text);
    // setText does not emit textEdited, so the grid is updated by calling the handler directly.
    followTypedText(text);
}

void BlockPickerDialog::accept() {
    // Resolved again from the field's text at OK time, not from the grid.
    chosen_ = currentBlock();
    if (!chosen_) return; // no valid reference: the window stays open
    QDialog::accept();
}

void BlockPickerDialog::reject() {
    // Cleared so that chosenBlock reports nothing after Cancel or close.
    chosen_.reset();
    QDialog::reject();
}

} // namespace brindlemark::app
