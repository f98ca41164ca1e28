#pragma once
// Positions and sizes are laid out in twips (1/1440 inch) and shown in pixels of the screen's
// logical resolution: 15 twips per pixel at 96 dots per inch.

#include <QRect>
#include <QWidget>
#include <cmath>

namespace brindlemark::desktop {

inline constexpr double kTwipsPerInch = 1440.0;

class Twips {
  public:
    explicit Twips(double dotsPerInchX = 96.0, double dotsPerInchY = 96.0)
        : dpiX_(dotsPerInchX), dpiY_(dotsPerInchY) {}
    // The logical resolution of the screen the widget is on.
    static Twips of(const QWidget& widget) {
        return Twips(widget.logicalDpiX(), widget.logicalDpiY());
    }

    int x(double twips) const {
        return static_cast<int>(std::lround(twips * dpiX_ / kTwipsPerInch));
    }
    int y(double twips) const {
        return static_cast<int>(std::lround(twips * dpiY_ / kTwipsPerInch));
    }
    double fromX(int pixels) const { return pixels * kTwipsPerInch / dpiX_; }
    double fromY(int pixels) const { return pixels * kTwipsPerInch / dpiY_; }
    QRect rect(int left, int top, int width, int height) const {
        return QRect(x(left), y(top), x(width), y(height));
    }

  private:
    double dpiX_;
    double dpiY_;
};

} // namespace brindlemark::desktop
