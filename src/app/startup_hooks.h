#pragma once
// What start-up takes from outside the window: where the files beside the program are, the
// one-in-a-hundred draw and how a page is opened, whether the spreadsheet engine can be
// created, and how long the splash holds. Tests replace each of these.

#include "desktop/program_files.h"

#include <QUrl>
#include <chrono>
#include <functional>

namespace brindlemark::app {

struct StartupHooks {
    desktop::ProgramFiles programFiles{QStringList{}};
    // An integer from 1 to 100; the about page opens when it is 7.
    std::function<int()> drawOneToHundred;
    // Hands a page to the desktop's handler for its address.
    std::function<void(const QUrl&)> openUrl;
    // True when the spreadsheet engine can be created.
    std::function<bool()> spreadsheetEngineAvailable;
    std::chrono::milliseconds splashHold{4000};

    // The real folders, a random draw, the desktop's URL handler and the engine probe.
    static StartupHooks forRunningProgram();
};

} // namespace brindlemark::app
