#include "app/walk/folder_walk_dialog.h"

#include <QLocale>

namespace brindlemark::app {
namespace {

QString countLine(std::size_t files) {
    if (files == 1) return FolderWalkDialog::tr("1 file found so far");
    return FolderWalkDialog::tr("%1 files found so far")
        .arg(QLocale().toString(static_cast<qulonglong>(files)));
}

} // namespace

FolderWalkDialog::FolderWalkDialog(FolderWalkJob& job, QWidget* parent)
    : QDialog(parent), job_(job), heading_(tr("Looking for files in:")), cancel_(tr("Cancel")) {
    setWindowTitle(QStringLiteral("Brindlemark"));
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(480);

    folder_.setTextFormat(Qt::PlainText);
    count_.setText(countLine(0));
    bar_.setRange(0, 0); // how much is left is unknown until the walk ends
    bar_.setTextVisible(false);

    layout_.addWidget(&heading_);
    layout_.addWidget(&folder_);
    layout_.addWidget(&count_);
    layout_.addWidget(&bar_);
    layout_.addWidget(&cancel_, 0, Qt::AlignRight);
    setLayout(&layout_);

    connect(&cancel_, &QPushButton::clicked, this, &FolderWalkDialog::requestCancel);
    connect(&job_, &FolderWalkJob::finished, this, &FolderWalkDialog::accept);
    refresh_.setInterval(kRefreshInterval);
    connect(&refresh_, &QTimer::timeout, this, &FolderWalkDialog::showProgress);
}

FolderWalkDialog::~FolderWalkDialog() = default;

void FolderWalkDialog::showEvent(QShowEvent* event) {
    showProgress();
    refresh_.start();
    QDialog::showEvent(event);
}

void FolderWalkDialog::showProgress() {
    const filelist::WalkTask::Progress progress = job_.progress();
    const QString folder = QString::fromStdU16String(progress.folder.u16string());
    if (folder != folder_.toolTip()) {
        folder_.setToolTip(folder);
        folder_.setText(
            fontMetrics().elidedText(folder, Qt::ElideMiddle, folder_.contentsRect().width()));
    }
    count_.setText(countLine(progress.filesFound));
}

void FolderWalkDialog::reject() {
    requestCancel();
}

void FolderWalkDialog::requestCancel() {
    if (job_.cancelRequested()) return;
    job_.cancel();
    cancel_.setEnabled(false);
    cancel_.setText(tr("Stopping..."));
}

} // namespace brindlemark::app
