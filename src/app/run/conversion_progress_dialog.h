#pragma once
// The window shown while the listed workbooks are converted on a worker thread: "File 2 of
// 5", the file's name and a bar. Cancel is acknowledged at once ("Cancelling…"); the run
// stops within the file in hand, which it discards unsaved. The window is application-modal,
// so nothing else of the program can be used in the middle of a run.

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlemark::app {

class ConversionProgressDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ConversionProgressDialog(int fileCount, QWidget* parent = nullptr);
    ~ConversionProgressDialog() override;

    // Shows that file number (1-based) of the run is being converted.
    void showFile(int number, const QString& path);
    // Moves the bar past the files done.
    void showFinishedFiles(int count);

    bool wasCanceled() const { return canceled_; }

    QString counterText() const { return counter_.text(); }
    QString fileText() const { return file_.text(); }
    QPushButton& cancelButton() { return cancel_; }
    int progressValue() const { return bar_.value(); }

    // Esc and the window's close button ask to stop as Cancel does; the run closes the window.
    void reject() override;

  signals:
    void canceled();

  private:
    void requestCancel();

    int fileCount_;
    bool canceled_ = false;
    QVBoxLayout layout_;
    QLabel counter_;
    QLabel file_;
    QProgressBar bar_;
    QPushButton cancel_;
};

} // namespace brindlemark::app
