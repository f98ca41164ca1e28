#pragma once
// The optional skin: a Qt style sheet in x/o.cjs beside the program. When it is there the
// window and its option buttons, check boxes, frames and labels take the system button-face
// colour and the sheet is applied to the window; without it nothing changes.

#include <QString>

class QWidget;

namespace brindlemark::app {

inline constexpr auto kSkinFile = "x/o.cjs";

// Gives form and those of its controls the button-face colour.
void applySkinColours(QWidget& form);

// Applies the style sheet file to form. Throws std::runtime_error naming the file when it
// cannot be read.
void applySkinStyleSheet(QWidget& form, const QString& skinPath);

} // namespace brindlemark::app
