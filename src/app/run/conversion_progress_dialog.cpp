/*
 * Builds the run's progress window from member widgets in a vertical layout, and turns Cancel, Esc
 * and the close button into a single canceled signal.
 */
#include "app/run/conversion_progress_dialog.h"

#include <QFileInfo>
#include <algorithm>

namespace brindlemark::app {

ConversionProgressDialog::ConversionProgressDialog(int fileCount, QWidget* parent)
    : QDialog(parent), fileCount_(fileCount), cancel_(tr("Cancel")) {
    setWindowTitle(QStringLiteral("Brindlemark"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(420);

    file_.setTextFormat(Qt::PlainText);
    file_.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A run of zero files still gets a maximum of 1, because a 0 to 0 range makes QProgressBar
    // show a busy indicator instead of a bar.
    bar_.setRange(0, std::max(fileCount, 1));
    bar_.setValue(0);

    layout_.addWidget(&counter_);
    layout_.addWidget(&file_);
    layout_.addWidget(&bar_);
    layout_.addWidget(&cancel_, 0, Qt::AlignRight);
    setLayout(&layout_);

    connect(&cancel_, &QPushButton::clicked, this, &ConversionProgressDialog::requestCancel);
}

ConversionProgressDialog::~ConversionProgressDialog() = default;

void ConversionProgressDialog::showFile(int number, const QString& path) {
    counter_.setText(tr("File %1 of %2").arg(number).arg(fileCount_));
    file_.setText(QFileInfo(path).fileName());
    file_.setToolTip(path);
    // The bar counts the files finished before this one: file 3 of 5 shows 2, and a number of 0 or
    // below is held at 0.
    bar_.setValue(std::max(number - 1, 0));
}

void ConversionProgressDialog::showFinishedFiles(int count) {
    bar_.setValue(count);
}

void ConversionProgressDialog::reject() {
    // QDialog::reject is not called, so the window stays open and only the cancel is flagged.
    requestCancel();
}

void ConversionProgressDialog::requestCancel() {
    // The flag makes repeated clicks or Esc presses emit canceled only once.
    if (canceled_) return;
    canceled_ = true;
    cancel_.setEnabled(false);
    // Acknowledged at once; the run stops within the file in hand and discards it.
    cancel_.setText(tr("Cancelling…"));
    emit canceled();
}

} // namespace brindlemark::app
