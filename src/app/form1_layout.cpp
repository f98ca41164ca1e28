/*
 * Builds the main window's controls in code. Each control is created as a child of the form or of
 * a frame, named, and placed by a rectangle in twips that the form's Twips turns into pixels.
 * Buttons use a larger bold Arial than the form's 9-point face. The form, frames and option
 * buttons are painted white. Tab order is then chained through the tabOrder array, and the form is
 * fixed at its twip size.
 */
#include "app/form1_controls.h"
#include "desktop/twips.h"
#include "filelist/file_list_model.h"
#include "filelist/file_list_view.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace brindlemark::app {
namespace {

// The point sizes used are fractional (11.25, 9), so setPointSizeF keeps them as given rather than
// as whole points.
QFont arialBold(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

void paintWhite(QWidget& widget) {
    QPalette palette = widget.palette();
    // Buttons fill their background from the Button role, other widgets from Window.
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(widget.backgroundRole(), Qt::white);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

template <typename Widget>
Widget* place(QWidget& parent, const char* name, const desktop::Twips& twips, QRect twipRect) {
    auto* widget = new Widget(&parent); // owned by its parent
    widget->setObjectName(QString::fromLatin1(name));
    // The rectangle is in twips relative to the parent, so Combo1's {220, 300, ...} lies inside
    // Frame1, not at the form's corner.
    widget->setGeometry(
        twips.rect(twipRect.x(), twipRect.y(), twipRect.width(), twipRect.height()));
    return widget;
}

QPushButton* button(QWidget& form, const char* name, const QString& caption,
                    const desktop::Twips& twips, QRect twipRect) {
    auto* pushButton = place<QPushButton>(form, name, twips, twipRect);
    pushButton->setText(caption);
    pushButton->setFont(arialBold(11.25));
    // Mouse tracking makes moves over the button arrive as mouse-move events without a pressed
    // button, which a hand pointer on hover needs.
    pushButton->setMouseTracking(true);
    // Enter and the keypad's Enter press a focused button as Space does, as everywhere else
    // on the desktop; outside a dialog Qt leaves that off.
    pushButton->setAutoDefault(true);
    return pushButton;
}

QRadioButton* option(QGroupBox& frame, const char* name, const QString& caption,
                     const desktop::Twips& twips, QRect twipRect) {
    auto* radio = place<QRadioButton>(frame, name, twips, twipRect);
    radio->setText(caption);
    paintWhite(*radio);
    return radio;
}

} // namespace

Form1Controls buildForm1Controls(QWidget& form, filelist::FileListModel& fileList) {
    const desktop::Twips twips = desktop::Twips::of(form);
    form.setFont(arialBold(9));
    paintWhite(form);

    Form1Controls c;
    c.ListView1 = place<filelist::FileListView>(form, "ListView1", twips, {120, 630, 7800, 1575});
    c.ListView1->setFileList(&fileList);
    c.PushButton1 = button(form, "PushButton1", QStringLiteral("Add Excel Files"), twips,
                           {120, 2310, 3840, 405});
    c.PushButton5 = button(form, "PushButton5", QStringLiteral("Add All Excel Files In Folder"),
                           twips, {4080, 2310, 3840, 405});
    c.PushButton7 =
        button(form, "PushButton7", QStringLiteral("Clear List"), twips, {120, 2820, 3840, 405});
    c.PushButton4 = button(form, "PushButton4", QStringLiteral("Load Sample/Example Files"), twips,
                           {4080, 2820, 3840, 405});

    c.Frame1 = place<QGroupBox>(form, "Frame1", twips, {120, 3300, 7800, 810});
    c.Frame1->setTitle(QStringLiteral("Conversion Options"));
    paintWhite(*c.Frame1);
    c.Combo1 = place<QComboBox>(*c.Frame1, "Combo1", twips, {220, 300, 7350, 345});
    c.Combo1->setEditable(false); // pick an entry only, no typing
    // With the box not editable, no entry is ever added by typing; the box holds only the entries
    // put there in code.
    c.Combo1->setInsertPolicy(QComboBox::NoInsert);

    c.Frame2 = place<QGroupBox>(form, "Frame2", twips, {120, 4140, 7800, 700});
    c.Frame2->setTitle(QStringLiteral("Apply Changes To"));
    paintWhite(*c.Frame2);
    c.Option5 = option(*c.Frame2, "Option5", QStringLiteral("Block of specific cells"), twips,
                       {240, 300, 2175, 255});
    c.Option3 = option(*c.Frame2, "Option3", QStringLiteral("Entire workbook"), twips,
                       {2640, 300, 1860, 255});
    c.Option4 =
        option(*c.Frame2, "Option4", QStringLiteral("Active sheet"), twips, {4680, 300, 1545, 255});
    // Block of specific cells starts chosen. The three options share Frame2, so Qt's
    // auto-exclusive radio buttons leave the other two unchecked.
    c.Option5->setChecked(true);

    c.PushButton2 = button(form, "PushButton2", QStringLiteral("Start Converting"), twips,
                           {120, 4980, 7800, 405});
    c.PushButton3 =
        button(form, "PushButton3", QStringLiteral("Help"), twips, {120, 120, 7800, 405});

    QWidget* const tabOrder[] = {c.ListView1,   c.PushButton1, c.PushButton5, c.PushButton7,
                                 c.PushButton4, c.Combo1,      c.Option5,     c.Option3,
                                 c.Option4,     c.PushButton2, c.PushButton3};
    // Each call links one widget to the next, so eleven widgets give ten links. The i + 1 < size
    // test stops before the last widget so tabOrder[i + 1] stays in range.
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i], tabOrder[i + 1]);

    // The 8040 by 5505 twip client area is converted per axis, and a fixed size keeps the user
    // from resizing the window.
    form.setFixedSize(twips.x(kForm1Width), twips.y(kForm1Height));
    return c;
}

} // namespace brindlemark::app
