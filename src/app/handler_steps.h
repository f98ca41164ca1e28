#pragma once
// The failure report of the main window's button handlers. A handler runs its statements
// through HandlerSteps, each with its fixed number (100, 102, ...). When a statement throws,
// the user sees one "Application Error" box naming the failure, the handler and the number,
// and the handler goes on where a resumed handler goes on:
//   step      -> the next statement (a failing call abandons the rest of the called routine)
//   test      -> the first statement of the true arm
//   jumpIf    -> the next statement (the jump is not taken)
//   forLoop   -> the loop body, run once with the counter at its first value
// A failure outside any numbered statement is reported with the current number and ends the
// handler. Nothing outlives the handler call.
//
//   HandlerSteps::run(dialogs, "PushButton7_Click", [&](HandlerSteps& steps) {
//       steps.step(100, [&] { list.clear(); });
//   });

#include "app/dialog_service.h"

#include <QString>
#include <exception>
#include <functional>
#include <string_view>

namespace brindlemark::app {

inline constexpr auto kSupportEmail = "support@brindlemark.example";
inline constexpr auto kErrorReportTitle = "Application Error";

class HandlerSteps {
  public:
    HandlerSteps(DialogService& dialogs, std::string_view handlerName);

    // Arms the report for a whole handler: body runs its numbered statements; anything that
    // still escapes is reported with the current number and ends the handler.
    static void run(DialogService& dialogs, std::string_view handlerName,
                    const std::function<void(HandlerSteps&)>& body);

    // "in Brindlemark11/7/2013.Form1.<handler> "
    static QString locationText(std::string_view handlerName);
    // The text of the report box for a failure description, location and statement number.
    static QString reportText(const QString& description, const QString& location, int number);

    // A statement or a call of a routine.
    void step(int number, const std::function<void()>& statement);
    // A block test; a failing condition counts as true, so the true arm runs next.
    bool test(int number, const std::function<bool()>& condition);
    // A one-line "if condition, go elsewhere"; a failing condition does not jump.
    bool jumpIf(int number, const std::function<bool()>& condition);
    // "For i = 1 To last" with head number headNumber and closing "Next" nextNumber.
    void forLoop(int headNumber, int nextNumber, const std::function<int()>& last,
                 const std::function<void(int)>& body);

    // A statement that ran and failed elsewhere (on a worker thread of the handler), reported
    // as if it had failed here; call it on the window's thread.
    void fail(int number, const QString& description);

    // The number of the statement that runs or ran last; 0 before the first one.
    int currentStep() const { return current_; }
    const QString& location() const { return location_; }

  private:
    void report(const std::exception_ptr& failure);

    DialogService& dialogs_;
    QString location_;
    int current_ = 0;
};

// The text that comes with a failure: the exception's message, or a generic description.
QString failureDescription(const std::exception_ptr& failure);

} // namespace brindlemark::app
