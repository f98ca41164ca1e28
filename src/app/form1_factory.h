#pragma once
// Creates the program's main window. The default gives a plain Form1; a build that adds the
// file and conversion buttons supplies its own makeForm1 returning a Form1 subclass that
// overrides PushButton1_Click, PushButton2_Click, PushButton4_Click and PushButton5_Click.

#include "app/form1.h"

#include <memory>

namespace brindlemark::app {

std::unique_ptr<Form1> makeForm1(DialogService& dialogs, SettingsStore& settings,
                                 StartupHooks hooks);

} // namespace brindlemark::app
