/*
 * Computes the splash geometry in twips, with the window as wide as the picture and kStripHeight
 * taller.
 */
#include "splash/splash_layout.h"

namespace brindlemark::splash {

SplashLayout layoutForPicture(double pictureWidth, double pictureHeight) {
    SplashLayout layout;
    const double width = pictureWidth;
    const double height = pictureHeight + kStripHeight;
    layout.windowWidth = width;
    layout.windowHeight = height;
    layout.picture = QRectF(0, 0, pictureWidth, pictureHeight);
    // For a 6000 by 4000 picture the window is 6000 by 4300, and the box top is 4300 - 375 - 20 =
    // 3905.
    layout.check =
        QRectF(kCheckLeft, height - kCheckHeight - kCheckGapBelow, kCheckWidth, kCheckHeight);
    layout.leftLine = QLineF(0, 0, 0, kLineLength);
    layout.topLine = QLineF(0, 0, kLineLength, 0);
    layout.rightLine = QLineF(width - kLineInset, 0, width - kLineInset, kLineLength);
    layout.bottomLine = QLineF(0, height - kLineInset, kLineLength, height - kLineInset);
    return layout;
}

} // namespace brindlemark::splash
