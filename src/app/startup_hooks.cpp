#include "app/startup_hooks.h"

#include "app/spreadsheet_probe.h"

#include <QDesktopServices>
#include <QRandomGenerator>
#include <QTime>

namespace brindlemark::app {

StartupHooks StartupHooks::forRunningProgram() {
    StartupHooks hooks;
    hooks.programFiles = desktop::ProgramFiles::forRunningProgram();
    hooks.drawOneToHundred = [] {
        // Seeded from the time of day, like every start before it.
        QRandomGenerator generator(
            static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay()));
        return static_cast<int>(generator.bounded(100)) + 1;
    };
    hooks.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    hooks.spreadsheetEngineAvailable = &canCreateSpreadsheetEngine;
    return hooks;
}

} // namespace brindlemark::app
