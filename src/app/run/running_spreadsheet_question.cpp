/*
 * Builds the Yes/No question text with "\r" and "\r\n" line breaks, and rewrites such text with
 * "\n" breaks only, for display.
 */
#include "app/run/running_spreadsheet_question.h"

#include "platform/running_spreadsheets.h"

namespace brindlemark::app {

std::string processManagerName() {
    return platform::processManagerName();
}

std::string runningSpreadsheetQuestion(const RunningSpreadsheet& application,
                                       std::string_view processManager) {
    return application.name + " may be open. It is recommended that you close " + application.name +
           " first.\rUse " + std::string(processManager) + " > " + application.process +
           " if necessary.\r\n\r\nWould you like to proceed anyway?";
}

std::string withPlainLineBreaks(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each "\r" becomes one "\n", and a "\n" right after it is skipped, so "\r\n\r\n" gives
        // two breaks rather than four and a lone "\r" gives one.
        if (text[i] != '\r') {
            plain += text[i];
            continue;
        }
        plain += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return plain;
}

} // namespace brindlemark::app
