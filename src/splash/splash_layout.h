#pragma once
// Where the splash window puts its parts, in twips, for a picture of a given size: the picture
// at the top left, a white strip of 300 below it holding the check box, and a one-pixel border
// drawn as four long lines that the window clips at its edges.

#include <QLineF>
#include <QRectF>

namespace brindlemark::splash {

struct SplashLayout {
    double windowWidth = 0;
    double windowHeight = 0;
    QRectF picture;
    QRectF check; // the "Hide this at next startup" box
    QLineF leftLine, topLine, rightLine, bottomLine;
};

inline constexpr double kStripHeight = 300;
inline constexpr double kCheckLeft = 120;
inline constexpr double kCheckWidth = 4215;
inline constexpr double kCheckHeight = 375;
inline constexpr double kCheckGapBelow = 20;
inline constexpr double kLineLength = 10000;
inline constexpr double kLineInset = 10;

SplashLayout layoutForPicture(double pictureWidth, double pictureHeight);

} // namespace brindlemark::splash
