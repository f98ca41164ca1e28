#pragma once
// Every message box, input box, file dialog and folder picker of the main window goes through
// this interface, so the window's handlers can be driven and checked without a person at the
// screen. QtDialogService shows Qt's dialogs.

#include <QString>
#include <QStringList>

class QWidget;

namespace brindlemark::app {

// Message box styles and answers, with the values the handlers use.
namespace box {
inline constexpr int kOkOnly = 0;
inline constexpr int kYesNo = 4;
inline constexpr int kExclamation = 48;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
} // namespace box

inline constexpr auto kProgramTitle = "Brindlemark";

class DialogService {
  public:
    virtual ~DialogService() = default;

    // Shows text with the buttons and icon of style (0, 4, 48, ...); returns the answer
    // (1 OK, 6 Yes, 7 No).
    virtual int messageBox(const QString& text, const QString& title, int style) = 0;

    // Asks for a line of text; an empty text when the user cancels.
    virtual QString inputBox(const QString& prompt, const QString& title,
                             const QString& proposed) = 0;

    // Lets the user choose existing files; full paths in the dialog's order, none on cancel.
    virtual QStringList openFiles(const QString& title, const QString& filter) = 0;

    // Lets the user choose a folder; its full path, or an empty text on cancel.
    virtual QString pickFolder(const QString& instruction) = 0;
};

} // namespace brindlemark::app
