/*
 * Checks the main window as it starts and while it sits idle. Startup reads the stored Type and
 * Combo settings to choose the scope option and the conversion; it falls back to defaults and
 * writes them back when a value is missing or not a number. Each later change is written to the
 * store at once. Other tests cover the missing-engine message shown before the window, the about
 * page opened only for a draw of 7, the Help box, the unloaded signal on close, and the fixed
 * layout measured in twips. A last test checks that the built-in spreadsheet engine can be
 * created.
 */
#include "desktop/twips.h"
#include "filelist/file_list_view.h"
#include "form1_fixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace brindlemark::testing {
namespace {

using Form1Startup = Form1Fixture;

// An empty store selects Option3 and the first conversion and writes both as Type 1 and Combo. The
// other keys stay unwritten, which stored() reports as <absent>, and no box is shown.
TEST_F(Form1Startup, FirstStartWithAnEmptyStoreSelectsAndWritesTheDefaults) {
    app::Form1& window = startForm();
    EXPECT_TRUE(window.controls().Option3->isChecked());
    EXPECT_EQ(window.scopeCode(), 1);
    EXPECT_EQ(window.controls().Combo1->currentText(), "Inch To Centimeter");
    EXPECT_EQ(window.conversionPosition(), 0);
    EXPECT_EQ(stored("Type"), "1");
    EXPECT_EQ(stored("Combo"), "Inch To Centimeter");
    EXPECT_EQ(stored("ShowAgain"), "<absent>");
    EXPECT_EQ(stored("Extension"), "<absent>");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.fileList().count(), 0);
}

// The chooser holds 38 entries, from Inch To Centimeter at 0 to Fahrenheit To Celcius at 37, and
// cannot be typed into.
TEST_F(Form1Startup, TheChooserListsThe38ConversionsInTableOrder) {
    const QComboBox& chooser = *startForm().controls().Combo1;
    ASSERT_EQ(chooser.count(), 38);
    EXPECT_EQ(chooser.itemText(0), "Inch To Centimeter");
    EXPECT_EQ(chooser.itemText(37), "Fahrenheit To Celcius");
    EXPECT_FALSE(chooser.isEditable());
}

// One startup case: the Type value written before start, the objectName of the option expected
// checked, and the Type value expected in the store afterwards.
struct ScopeCase {
    const char* stored;
    const char* selected;
    const char* storedAfter;
};

class Form1Scope : public Form1Fixture, public ::testing::WithParamInterface<ScopeCase> {};

// Exactly one of the three options must be checked, the one whose objectName matches the case.
TEST_P(Form1Scope, StoredTypeSelectsTheOption) {
    store->writeSetting("Type", GetParam().stored);
    const app::Form1& window = startForm();
    for (QRadioButton* option :
         {window.controls().Option3, window.controls().Option4, window.controls().Option5})
        EXPECT_EQ(option->isChecked(), option->objectName() == GetParam().selected)
            << option->objectName().toStdString();
    EXPECT_EQ(stored("Type"), GetParam().storedAfter);
}

INSTANTIATE_TEST_SUITE_P(TypeValues, Form1Scope,
                         ::testing::Values(ScopeCase{"1", "Option3", "1"},
                                           ScopeCase{"2", "Option4", "2"},
                                           ScopeCase{"3", "Option5", "3"},
                                           // No such scope: the layout's choice, not rewritten.
                                           ScopeCase{"9", "Option5", "9"},
                                           // Not a number: the default scope.
                                           ScopeCase{"x", "Option3", "1"}),
                         [](const ::testing::TestParamInfo<ScopeCase>& info) {
                             // Test names become Type_1 through Type_x; googletest accepts only
                             // letters, digits and underscores in these names, so any new stored
                             // value must keep to them.
                             return std::string("Type_") + info.param.stored;
                         });

// A stored name found in the chooser selects its position and is left as stored; an unknown name
// selects position 0 and the stored value is replaced with Inch To Centimeter.
TEST_F(Form1Startup, StoredConversionIsSelectedAndUnknownNamesFallBackToTheFirst) {
    store->writeSetting("Combo", "Fahrenheit To Celcius");
    EXPECT_EQ(startForm().conversionPosition(), 37);
    EXPECT_EQ(stored("Combo"), "Fahrenheit To Celcius");

    store->writeSetting("Combo", "Furlong To Parsec");
    EXPECT_EQ(startForm().conversionPosition(), 0);
    EXPECT_EQ(stored("Combo"), "Inch To Centimeter");
}

TEST_F(Form1Startup, EveryChangeIsWrittenAtOnceAndRestoredAtTheNextStart) {
    app::Form1& window = startForm();
    // A real mouse click and click() both write Type straight away, with no separate save step.
    QTest::mouseClick(window.controls().Option4, Qt::LeftButton);
    EXPECT_EQ(stored("Type"), "2");
    window.controls().Option5->click();
    EXPECT_EQ(stored("Type"), "3");
    window.controls().Option4->click();
    // findText gives -1 when the entry is missing; the assertion catches that before it is used as
    // an index.
    const int poundToTon = window.controls().Combo1->findText("Pound To Ton");
    ASSERT_GE(poundToTon, 0);
    window.controls().Combo1->setCurrentIndex(poundToTon);
    EXPECT_EQ(stored("Combo"), "Pound To Ton");

    // A second startForm() builds a new window from the same store, so it sees the last written
    // values, Option4 and Pound To Ton.
    const app::Form1& restarted = startForm();
    EXPECT_TRUE(restarted.controls().Option4->isChecked());
    EXPECT_EQ(restarted.controls().Combo1->currentText(), "Pound To Ton");
}

// With no engine, the message box is shown while the window is still hidden, as recorded in
// windowVisible, and the window still opens after the box.
TEST_F(Form1Startup, AMissingEngineIsReportedBeforeTheWindowShows) {
    engineAvailable = false;
    const app::Form1& window = startForm();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Excel is not installed on this computer. You need to have "
                                     "it installed to use this software.");
    EXPECT_EQ(dialogs.boxes[0].title, "Brindlemark");
    EXPECT_EQ(dialogs.boxes[0].style, 0);
    EXPECT_FALSE(dialogs.boxes[0].windowVisible);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(Form1Startup, TheHomePageDrawOpensTheAboutPageOnlyForSeven) {
    // about.html is put beside the program first, so a draw of 7 has a file to open.
    putBesideProgram("about.html", "<html></html>");
    // Four draws other than 7, each on a new start, open nothing; draws counts one draw per start.
    for (int value : {1, 6, 8, 100}) {
        draw = value;
        startForm();
    }
    EXPECT_TRUE(openedUrls.empty());
    EXPECT_EQ(draws, 4);

    draw = 7;
    startForm();
    ASSERT_EQ(openedUrls.size(), 1u);
    // The page opens as a local file URL built from the program folder, with no box shown.
    EXPECT_EQ(openedUrls[0], QUrl::fromLocalFile(QDir(programFolder()).filePath("about.html")));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Two clicks give two identical boxes, so nothing in the window's state changes the message.
TEST_F(Form1Startup, HelpShowsTheSameOneLineMessageEveryTime) {
    app::Form1& window = startForm();
    window.controls().PushButton3->click();
    window.controls().PushButton3->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    for (const ShownBox& box : dialogs.boxes) {
        EXPECT_EQ(box.text, "The cells that you work on must be numbers only, not text or numbers "
                            "and text.");
        EXPECT_EQ(box.title, "Brindlemark");
        EXPECT_EQ(box.style, 0);
    }
}

// Closing emits unloaded exactly once.
TEST_F(Form1Startup, ClosingTheWindowEndsTheProgram) {
    app::Form1& window = startForm();
    QSignalSpy unloaded(&window, &app::Form1::unloaded);
    window.close();
    EXPECT_EQ(unloaded.count(), 1);
}

// Layout: every control at its place in twips, shown at 15 twips per pixel on a 96 DPI screen.
TEST_F(Form1Startup, WindowAndControlsSitAtTheirPlaces) {
    app::Form1& window = startForm();
    const desktop::Twips twips = desktop::Twips::of(window);
    const app::Form1Controls& c = window.controls();
    // Twips turns twip sizes into pixels for this window's screen; at 15 twips per pixel, 8040 by
    // 5505 twips is 536 by 367 pixels.
    EXPECT_EQ(window.size(), QSize(twips.x(8040), twips.y(5505)));
    // Equal minimum and maximum sizes make the window fixed, in line with the missing maximize
    // button checked below.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.windowTitle(), "Brindlemark");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    // The pixel at (2, 2) checks that the client area is painted white.
    EXPECT_EQ(window.grab().toImage().pixelColor(2, 2), QColor(Qt::white));

    struct Place {
        QWidget* widget;
        const char* caption;
        QRect twipRect;
    };
    // Each place gives x, y, width and height in twips plus the expected button text or frame
    // title; widgets with no caption expect an empty string.
    const Place places[] = {
        {c.ListView1, "", {120, 630, 7800, 1575}},
        {c.PushButton1, "Add Excel Files", {120, 2310, 3840, 405}},
        {c.PushButton5, "Add All Excel Files In Folder", {4080, 2310, 3840, 405}},
        {c.PushButton7, "Clear List", {120, 2820, 3840, 405}},
        {c.PushButton4, "Load Sample/Example Files", {4080, 2820, 3840, 405}},
        {c.Combo1, "", {220, 300, 7350, 345}},
        {c.Option5, "Block of specific cells", {240, 300, 2175, 255}},
        {c.Option3, "Entire workbook", {2640, 300, 1860, 255}},
        {c.Option4, "Active sheet", {4680, 300, 1545, 255}},
        {c.PushButton2, "Start Converting", {120, 4980, 7800, 405}},
        {c.PushButton3, "Help", {120, 120, 7800, 405}},
        {c.Frame1, "Conversion Options", {120, 3300, 7800, 810}},
        {c.Frame2, "Apply Changes To", {120, 4140, 7800, 700}},
    };
    for (const Place& place : places) {
        const QRect& r = place.twipRect;
        EXPECT_EQ(place.widget->geometry(), twips.rect(r.x(), r.y(), r.width(), r.height()))
            << place.widget->objectName().toStdString();
        QString caption;
        // Only buttons and group boxes carry a caption here, so the list and the chooser are
        // compared with an empty string.
        if (auto* button = qobject_cast<QAbstractButton*>(place.widget)) caption = button->text();
        if (auto* frame = qobject_cast<QGroupBox*>(place.widget)) caption = frame->title();
        EXPECT_EQ(caption, place.caption);
        const bool isButton = qobject_cast<QPushButton*>(place.widget) != nullptr;
        EXPECT_EQ(place.widget->font().family(), "Arial");
        EXPECT_TRUE(place.widget->font().bold());
        // Push buttons use 11.25 point text and every other control uses 9 point, all in bold
        // Arial.
        EXPECT_DOUBLE_EQ(place.widget->font().pointSizeF(), isButton ? 11.25 : 9.0);
    }
    // The chooser sits inside the conversion frame and the options inside the scope frame, so
    // their twip places above are measured from those frames.
    EXPECT_EQ(c.Combo1->parentWidget(), c.Frame1);
    for (QWidget* option : {c.Option3, c.Option4, c.Option5}) {
        EXPECT_EQ(option->parentWidget(), c.Frame2);
        // The right end of each option's box is empty: its background shows there.
        EXPECT_EQ(option->grab().toImage().pixelColor(option->width() - 2, option->height() / 2),
                  QColor(Qt::white));
    }

    // Tab order: each control's successor in the focus chain that can take the tab.
    const QWidget* order[] = {c.ListView1,   c.PushButton1, c.PushButton5, c.PushButton7,
                              c.PushButton4, c.Combo1,      c.Option5,     c.Option3,
                              c.Option4,     c.PushButton2, c.PushButton3};
    // Checks each neighbouring pair of the expected order, so a control out of place in the chain
    // fails at that pair.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        while (next != nullptr && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << order[i]->objectName().toStdString();
    }
}

// One column headed Excel File(s) and sized to 7000 twips, narrower than the 7800-twip list
// itself, plus the drag-and-drop tooltip.
TEST_F(Form1Startup, TheListHasOneColumnSevenThousandTwipsWide) {
    const app::Form1& window = startForm();
    const filelist::FileListView& list = *window.controls().ListView1;
    EXPECT_EQ(list.model()->columnCount(), 1);
    EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), "Excel File(s)");
    EXPECT_EQ(list.header()->sectionSize(0), desktop::Twips::of(window).x(7000));
    EXPECT_EQ(list.toolTip(),
              "Drag and drop files here. Double-click item to remove it. Move bar to right and "
              "out of window to reveal full names.");
}

} // namespace
} // namespace brindlemark::testing

#include "app/spreadsheet_probe.h"

namespace brindlemark::testing {
namespace {

// Runs without the window fixture and calls the probe directly, which must report that the engine
// can be created.
TEST(SpreadsheetProbe, TheBuiltInEngineCanBeCreated) {
    EXPECT_TRUE(app::canCreateSpreadsheetEngine());
}

} // namespace
} // namespace brindlemark::testing
