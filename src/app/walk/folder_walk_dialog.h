#pragma once
// The window shown while a folder tree is walked: the folder being read, how many files have
// been found so far, and Cancel. It is modal to the window that opened it, is painted as soon
// as it opens, and closes by itself when the walk ends. Cancel (also Esc, Enter on the
// focused button and the window's close button) asks the walk to stop; the window stays until
// it has.

#include "app/walk/folder_walk_job.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

namespace brindlemark::app {

class FolderWalkDialog : public QDialog {
    Q_OBJECT
  public:
    // The walk never waits for this window: the window looks at the walk's progress this often,
    // which keeps it alive without making a fast walk pay for repaints.
    static constexpr std::chrono::milliseconds kRefreshInterval{100};

    FolderWalkDialog(FolderWalkJob& job, QWidget* parent);
    ~FolderWalkDialog() override;

    // The folder shown (in full; the label may shorten it) and the count line.
    QString folderText() const { return folder_.toolTip(); }
    QString countText() const { return count_.text(); }
    QPushButton& cancelButton() { return cancel_; }

    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void showProgress();
    void requestCancel();

    FolderWalkJob& job_;
    QVBoxLayout layout_;
    QLabel heading_;
    QLabel folder_;
    QLabel count_;
    QProgressBar bar_;
    QPushButton cancel_;
    QTimer refresh_;
};

} // namespace brindlemark::app
