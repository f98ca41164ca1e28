#include "app/run/conversion_progress_dialog.h"

#include <QCoreApplication>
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
    bar_.setValue(std::max(number - 1, 0));
    if (isVisible()) repaint();
    processPendingEvents();
}

void ConversionProgressDialog::processPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ConversionProgressDialog::reject() {
    requestCancel();
}

void ConversionProgressDialog::requestCancel() {
    if (canceled_) return;
    canceled_ = true;
    cancel_.setEnabled(false);
    cancel_.setText(tr("Stopping after this file..."));
    emit canceled();
}

} // namespace brindlemark::app
