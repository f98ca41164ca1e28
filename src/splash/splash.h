#pragma once
// The optional start-up picture window. SplashShow shows the first picture of the program's
// Splash folder above a "Hide this at next startup" box for the hold time, then hides the
// window; it returns at once when the box was ticked at an earlier start (ShowAgain not 0),
// when ShowAgain is no number, or when there is no loadable picture.

#include "splash/splash_layout.h"

#include <QPixmap>
#include <QWidget>
#include <chrono>

class QCheckBox;

namespace brindlemark::desktop {
class SettingsStore;
}

namespace brindlemark::splash {

class Splash : public QWidget {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kDefaultHold{4000};

    Splash(desktop::SettingsStore& settings, QString splashFolder,
           std::chrono::milliseconds hold = kDefaultHold, QWidget* parent = nullptr);

    // True when the picture was shown (and is hidden again now).
    bool SplashShow();

    // The picture that SplashShow would show: the first plain file of the folder in the
    // file system's listing order, or an empty text.
    QString choosePicture() const;

    const SplashLayout& layout() const { return layout_; }
    QCheckBox* check() const { return check_; }

  public slots:
    void Check1_Click();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool splashTurnedOff() const;

    desktop::SettingsStore& settings_;
    QString folder_;
    std::chrono::milliseconds hold_;
    QPixmap image1_;
    SplashLayout layout_;
    QCheckBox* check_;
};

} // namespace brindlemark::splash
