#include "filelist/file_list_view.h"
#include "form1_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QGroupBox>
#include <QImage>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace brindlemark::testing {
namespace {

using app::pointer::kCustom;
using app::pointer::kDefault;
using app::pointer::kHourglass;

QByteArray cursorFile() {
    QImage hand(32, 32, QImage::Format_ARGB32);
    hand.fill(Qt::transparent);
    for (int y = 4; y < 28; ++y)
        hand.setPixel(16, y, qRgba(0, 0, 0, 255));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "cur");
    EXPECT_TRUE(writer.write(hand)) << writer.errorString().toStdString();
    return buffer.data();
}

void moveOver(QWidget& widget, QPoint at = {2, 2}) {
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

// The colour the widget paints behind its content, read from the rendered widget at a spot
// where no content is drawn: the right end of an option's box, or its background role.
QColor shownBackground(QWidget& widget) {
    if (qobject_cast<QRadioButton*>(&widget) != nullptr)
        return widget.grab().toImage().pixelColor(widget.width() - 2, widget.height() / 2);
    return widget.palette().color(widget.backgroundRole());
}

using Form1Pointer = Form1Fixture;

TEST_F(Form1Pointer, WithoutTheCursorFileTheButtonsShowTheArrow) {
    app::Form1& window = startForm();
    EXPECT_FALSE(window.hasHandPointer());
    moveOver(*window.controls().PushButton7);
    EXPECT_EQ(window.pointerState(), kCustom);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Form1Pointer, WithTheCursorFileButtonsShowTheHandAndTheRestTheArrow) {
    putBesideProgram("HAND-M.CUR", cursorFile());
    app::Form1& window = startForm();
    ASSERT_TRUE(window.hasHandPointer());
    const app::Form1Controls& c = window.controls();
    for (QPushButton* button : {c.PushButton1, c.PushButton2, c.PushButton3, c.PushButton4,
                                c.PushButton5, c.PushButton7}) {
        moveOver(*button);
        EXPECT_EQ(window.pointerState(), kCustom) << button->objectName().toStdString();
        EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
        moveOver(window, {2, 2}); // the background
        EXPECT_EQ(window.pointerState(), kDefault);
        EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    }
    for (QWidget* arrowArea : {static_cast<QWidget*>(c.Frame1), static_cast<QWidget*>(c.Frame2),
                               c.ListView1->viewport()}) {
        moveOver(*c.PushButton1);
        moveOver(*arrowArea, {1, 1});
        EXPECT_EQ(window.pointerState(), kDefault) << arrowArea->objectName().toStdString();
    }
    // The options have no pointer handler of their own: the pointer stays as it was.
    moveOver(*c.PushButton1);
    moveOver(*c.Option4);
    EXPECT_EQ(window.pointerState(), kCustom);
}

TEST_F(Form1Pointer, HoveringNeverReplacesTheHourglass) {
    putBesideProgram("HAND-M.CUR", cursorFile());
    app::Form1& window = startForm();
    window.setPointerState(kHourglass);
    moveOver(*window.controls().PushButton2);
    EXPECT_EQ(window.pointerState(), kHourglass);
    moveOver(window, {2, 2});
    moveOver(*window.controls().Frame2, {1, 1});
    EXPECT_EQ(window.pointerState(), kHourglass);
    EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
    window.setPointerState(kDefault);
    moveOver(*window.controls().PushButton2);
    EXPECT_EQ(window.pointerState(), kCustom);
}

using Form1Skin = Form1Fixture;

TEST_F(Form1Skin, WithoutTheSkinFileEverythingStaysWhite) {
    app::Form1& window = startForm();
    EXPECT_FALSE(window.skinApplied());
    const app::Form1Controls& c = window.controls();
    QWidget* const painted[] = {&window, c.Frame1, c.Frame2, c.Option3, c.Option4, c.Option5};
    for (QWidget* widget : painted)
        EXPECT_EQ(shownBackground(*widget), QColor(Qt::white))
            << widget->objectName().toStdString();
    EXPECT_TRUE(window.styleSheet().isEmpty());
}

TEST_F(Form1Skin, WithTheSkinFileTheButtonFaceColourAndTheSheetApply) {
    const QByteArray sheet = "QPushButton { color: #102030; }\n";
    putBesideProgram("x/o.cjs", sheet);
    app::Form1& window = startForm();
    EXPECT_TRUE(window.skinApplied());
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    ASSERT_NE(buttonFace, QColor(Qt::white)) << "the test needs a non-white button face";
    const app::Form1Controls& c = window.controls();
    QWidget* const painted[] = {&window, c.Frame1, c.Frame2, c.Option3, c.Option4, c.Option5};
    for (QWidget* widget : painted)
        EXPECT_EQ(shownBackground(*widget), buttonFace) << widget->objectName().toStdString();
    EXPECT_EQ(window.styleSheet(), QString::fromUtf8(sheet));
}

TEST_F(Form1Skin, AFolderNamedLikeTheSkinFileIsNoSkin) {
    QDir(programFolder()).mkpath("x/o.cjs");
    EXPECT_FALSE(startForm().skinApplied());
}

} // namespace
} // namespace brindlemark::testing
