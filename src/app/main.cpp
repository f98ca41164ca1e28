// brindlemark: the window program. It takes no arguments of its own (Qt's own, such as
// -platform, still apply). BRINDLEMARK_SCREENSHOT=FILE saves a picture of the window shortly
// after it opens and ends the program, for looking at the layout without a person present.

#include "app/form1.h"
#include "app/qt_dialog_service.h"
#include "desktop/settings_store.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

void saveScreenshotAndQuit(QWidget& window, const QString& path) {
    QTimer::singleShot(700, &window, [&window, path] {
        const bool saved = window.grab().save(path);
        if (!saved) std::fprintf(stderr, "Could not write the screenshot %s\n", qPrintable(path));
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

} // namespace

int main(int argc, char** argv) {
    using namespace brindlemark::app;
    namespace desktop = brindlemark::desktop;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindlemark"));
    QApplication::setApplicationVersion(QStringLiteral(BRINDLEMARK_VERSION));

    QtDialogService dialogs;
    desktop::SettingsStore settings = desktop::SettingsStore::forCurrentUser();
    const auto form = std::make_unique<Form1>(dialogs, settings, StartupHooks::forRunningProgram());
    dialogs.setOwner(form.get());
    QObject::connect(form.get(), &Form1::unloaded, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    const QString screenshot = qEnvironmentVariable("BRINDLEMARK_SCREENSHOT");
    form->startUp();
    if (!screenshot.isEmpty()) saveScreenshotAndQuit(*form, screenshot);
    return QApplication::exec();
}
