/*
 * Shows the start-up picture in a white frameless window with a check box below it. SplashShow
 * checks the ShowAgain setting, takes the first file of the splash folder and loads it; on any
 * miss it returns false without showing anything. It then builds the layout in twips from the
 * picture size, sizes the window in pixels, shows it centered, waits the hold time while events
 * run and hides it. Clicking the box writes ShowAgain at once, and paintEvent draws the picture
 * and the four border lines from the stored layout.
 */
#include "splash/splash.h"

#include "desktop/center_form.h"
#include "desktop/program_files.h"
#include "desktop/settings_store.h"
#include "desktop/twips.h"
#include "splash/wait_seconds.h"

#include <QCheckBox>
#include <QDir>
#include <QPainter>

namespace brindlemark::splash {
namespace {

QFont checkFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

// Truncates each twip value to a whole number before Twips turns the rectangle into pixels.
QRect toPixels(const desktop::Twips& twips, const QRectF& rect) {
    return twips.rect(static_cast<int>(rect.left()), static_cast<int>(rect.top()),
                      static_cast<int>(rect.width()), static_cast<int>(rect.height()));
}

QLine toPixels(const desktop::Twips& twips, const QLineF& line) {
    return QLine(twips.x(line.x1()), twips.y(line.y1()), twips.x(line.x2()), twips.y(line.y2()));
}

} // namespace

Splash::Splash(desktop::SettingsStore& settings, QString splashFolder,
               std::chrono::milliseconds hold, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), settings_(settings),
      folder_(std::move(splashFolder)), hold_(hold), check_(new QCheckBox(this)) {
    setObjectName(QStringLiteral("Splash"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    check_->setObjectName(QStringLiteral("Check1"));
    check_->setText(QStringLiteral("Hide this at next startup"));
    check_->setFont(checkFont());
    check_->setAutoFillBackground(true);
    QPalette whiteBox = check_->palette();
    whiteBox.setColor(check_->backgroundRole(), Qt::white);
    check_->setPalette(whiteBox);
    connect(check_, &QCheckBox::clicked, this, &Splash::Check1_Click);
}

bool Splash::splashTurnedOff() const {
    bool isNumber = false;
    // A missing setting reads as "0"; after trimming, "1" turns the splash off, " 0 " keeps it,
    // and text that is no number, such as "yes", also turns it off.
    const double showAgain = settings_.readSetting(QStringLiteral("ShowAgain"), QStringLiteral("0"))
                                 .trimmed()
                                 .toDouble(&isNumber);
    return !isNumber || showAgain != 0;
}

QString Splash::choosePicture() const {
    const QDir folder(folder_);
    const QStringList names = folder.entryList(QDir::Files, QDir::Unsorted);
    return names.isEmpty() ? QString() : folder.filePath(names.first());
}

bool Splash::SplashShow() {
    if (splashTurnedOff()) return false;
    const QString picture = choosePicture();
    if (picture.isEmpty() || !desktop::fileExists(picture)) return false;
    if (!image1_.load(picture)) return false; // not a picture: start without a splash

    setWindowTitle(QStringLiteral("Brindlemark"));
    const desktop::Twips twips = desktop::Twips::of(*this);
    // The picture's pixel size goes into twips for the layout, and the layout comes back into
    // pixels for the window.
    layout_ = layoutForPicture(twips.fromX(image1_.width()), twips.fromY(image1_.height()));
    setFixedSize(twips.x(layout_.windowWidth), twips.y(layout_.windowHeight));
    check_->setGeometry(toPixels(twips, layout_.check));

    show();
    desktop::centerForm(*this);
    // Events keep running during the hold, so a click on the box is stored and the window repaints
    // before it is hidden.
    waitProcessingEvents(hold_);
    hide();
    return true;
}

void Splash::Check1_Click() {
    try {
        settings_.writeSetting(QStringLiteral("ShowAgain"),
                               check_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const std::exception&) {
        // A store that cannot be written only means the splash shows again next time; a box
        // over the splash during start-up would be worse than that.
    }
}

void Splash::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, image1_);
    const desktop::Twips twips = desktop::Twips::of(*this);
    // A pen width of 0 draws cosmetic lines one pixel wide at any scale.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
    for (const QLineF& line :
         {layout_.leftLine, layout_.topLine, layout_.rightLine, layout_.bottomLine})
        painter.drawLine(toPixels(twips, line));
}

} // namespace brindlemark::splash
