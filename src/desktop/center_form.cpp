/*
 * Moves a window so that its outer frame, title bar included, is centred on its screen; a window
 * with no screen stays where it is.
 */
#include "desktop/center_form.h"

#include <QScreen>
#include <QWidget>

namespace brindlemark::desktop {

void centerForm(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    const QRect available = screen->geometry();
    // Frame size includes decorations. On a 1920-wide screen, an 800-wide frame goes to left +
    // 560.
    const QSize outer = window.frameGeometry().size();
    window.move(available.left() + (available.width() - outer.width()) / 2,
                available.top() + (available.height() - outer.height()) / 2);
}

} // namespace brindlemark::desktop
