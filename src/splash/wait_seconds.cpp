#include "splash/wait_seconds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace brindlemark::splash {

void waitProcessingEvents(std::chrono::milliseconds hold) {
    QElapsedTimer clock;
    clock.start();
    // The ticking timer wakes the wait below at least this often, so the hold ends on time
    // even when no other event arrives.
    QTimer wake;
    wake.start(static_cast<int>(std::clamp<long long>(hold.count(), 1, 25)));
    while (clock.elapsed() < hold.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace brindlemark::splash
