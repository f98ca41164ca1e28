/*
 * Runs a button handler's numbered statements so that a thrown failure becomes one exclamation
 * message box and the handler goes on. run builds a HandlerSteps for the handler. Each of step,
 * test, jumpIf and forLoop first stores its number in current_, so a later report names the
 * statement that threw. report and fail both build the box text with reportText from a
 * description, the location fixed at construction and a statement number. They show it through the
 * DialogService held by reference, which must outlive the object.
 */
#include "app/handler_steps.h"

namespace brindlemark::app {

// Rethrowing is how the payload of an exception_ptr is read: a std::exception gives its what()
// text, read as UTF-8, and anything else gives the generic text.
QString failureDescription(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

HandlerSteps::HandlerSteps(DialogService& dialogs, std::string_view handlerName)
    : dialogs_(dialogs), location_(locationText(handlerName)) {}

void HandlerSteps::run(DialogService& dialogs, std::string_view handlerName,
                       const std::function<void(HandlerSteps&)>& body) {
    HandlerSteps steps(dialogs, handlerName);
    try {
        body(steps);
    } catch (...) {
        // Whatever escapes body is reported under the number the last numbered call stored, or 0
        // if none ran, and then run returns, ending the handler.
        steps.report(std::current_exception());
    }
}

QString HandlerSteps::locationText(std::string_view handlerName) {
    // The prefix ends with a space so that reportText can append "at line" directly; for
    // "PushButton7_Click" it ends "Form1.PushButton7_Click ".
    return QStringLiteral("in Brindlemark11/7/2013.Form1.") +
           QString::fromUtf8(handlerName.data(), static_cast<qsizetype>(handlerName.size())) + ' ';
}

QString HandlerSteps::reportText(const QString& description, const QString& location, int number) {
    // "\r\r" leaves a blank line before the support request, since the Qt dialog service turns
    // each lone "\r" into a line break.
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(number) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + kSupportEmail;
}

void HandlerSteps::report(const std::exception_ptr& failure) {
    dialogs_.messageBox(reportText(failureDescription(failure), location_, current_),
                        kErrorReportTitle, box::kExclamation);
}

void HandlerSteps::fail(int number, const QString& description) {
    // Storing the number also makes a later failure that escapes to run report under it.
    current_ = number;
    dialogs_.messageBox(reportText(description, location_, number), kErrorReportTitle,
                        box::kExclamation);
}

void HandlerSteps::step(int number, const std::function<void()>& statement) {
    current_ = number;
    try {
        statement();
    } catch (...) {
        report(std::current_exception());
    }
}

bool HandlerSteps::test(int number, const std::function<bool()>& condition) {
    current_ = number;
    try {
        return condition();
    } catch (...) {
        report(std::current_exception());
        return true;
    }
}

bool HandlerSteps::jumpIf(int number, const std::function<bool()>& condition) {
    current_ = number;
    try {
        return condition();
    } catch (...) {
        report(std::current_exception());
        return false;
    }
}

void HandlerSteps::forLoop(int headNumber, int nextNumber, const std::function<int()>& last,
                           const std::function<void(int)>& body) {
    current_ = headNumber;
    int limit = 0;
    try {
        limit = last();
    } catch (...) {
        // The failed limit is reported first; the single pass that follows is not guarded, so a
        // failure in it escapes to the caller.
        report(std::current_exception());
        // Without a limit the closing statement has nothing to count to: one pass, then on.
        body(1);
        current_ = nextNumber;
        return;
    }
    // A limit of 0 or less runs no pass and leaves current_ at headNumber; with limit 3, body runs
    // with 1, 2 and 3, and current_ moves to nextNumber after each pass.
    for (int counter = 1; counter <= limit; ++counter) {
        body(counter);
        current_ = nextNumber;
    }
}

} // namespace brindlemark::app
