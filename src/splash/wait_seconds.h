#pragma once

#include <chrono>

namespace brindlemark::splash {

// Holds the caller for the given time, measured on a monotonic clock, while the window keeps
// handling its events (clicks, repaints). Sleeps between events instead of spinning.
void waitProcessingEvents(std::chrono::milliseconds hold);

} // namespace brindlemark::splash
