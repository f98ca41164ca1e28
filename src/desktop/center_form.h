#pragma once

class QWidget;

namespace brindlemark::desktop {

// Places the window's outer frame in the middle of its screen.
void centerForm(QWidget& window);

} // namespace brindlemark::desktop
