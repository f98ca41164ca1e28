#include "app/skin.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <stdexcept>

namespace brindlemark::app {
namespace {

void paint(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(widget.backgroundRole(), colour); // Button for option buttons
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

bool takesSkinColour(const QWidget& control) {
    return qobject_cast<const QRadioButton*>(&control) != nullptr ||
           qobject_cast<const QCheckBox*>(&control) != nullptr ||
           qobject_cast<const QGroupBox*>(&control) != nullptr ||
           qobject_cast<const QLabel*>(&control) != nullptr;
}

} // namespace

void applySkinColours(QWidget& form) {
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    paint(form, buttonFace);
    for (QWidget* control : form.findChildren<QWidget*>())
        if (takesSkinColour(*control)) paint(*control, buttonFace);
}

void applySkinStyleSheet(QWidget& form, const QString& skinPath) {
    QFile file(skinPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("Cannot read the skin file " + skinPath.toStdString() + ": " +
                                 file.errorString().toStdString());
    form.setStyleSheet(QString::fromUtf8(file.readAll()));
}

} // namespace brindlemark::app
