/*
 * Supplies the default makeForm1, which returns a plain Form1 built from the given dialogs,
 * settings and hooks.
 */
#include "app/form1_factory.h"

namespace brindlemark::app {

std::unique_ptr<Form1> makeForm1(DialogService& dialogs, SettingsStore& settings,
                                 StartupHooks hooks) {
    return std::make_unique<Form1>(dialogs, settings, std::move(hooks));
}

} // namespace brindlemark::app
