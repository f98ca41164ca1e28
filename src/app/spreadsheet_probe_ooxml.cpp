#include "app/spreadsheet_probe.h"
#include "spreadsheet/numfmt/number_locale.h"
#include "spreadsheet/ooxml/ooxml_application.h"

namespace brindlemark::app {

bool canCreateSpreadsheetEngine() {
    try {
        // Created and released at once; only whether it can be created counts.
        const auto application =
            spreadsheet::ooxml::makeOoxmlApplication(numfmt::NumberLocale::fromEnvironment());
        return application != nullptr;
    } catch (...) {
        return false;
    }
}

} // namespace brindlemark::app
