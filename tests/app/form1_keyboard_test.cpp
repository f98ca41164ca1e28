// Enter and the keypad's Enter on a focused button of the main window press it, as Space does.

#include "form1_fixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace brindlemark::testing {
namespace {

struct EnterKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};

const EnterKey kEnterKeys[] = {{Qt::Key_Return, Qt::NoModifier, "Return"},
                               {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"}};

class KeyboardOnForm : public Form1Fixture {
  protected:
    // Gives button the keyboard focus in the active window and presses the key there, through
    // the window as the keyboard would.
    void pressOnFocused(QPushButton& button, const EnterKey& enter) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        button.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button.hasFocus());
        QTest::keyClick(form->windowHandle(), enter.key, enter.modifiers);
    }
};

TEST_F(KeyboardOnForm, EnterPressesEveryFocusedButtonOfTheWindowOnce) {
    startForm();
    const QList<QPushButton*> buttons =
        form->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(buttons.size(), 6);
    for (QPushButton* button : buttons) {
        for (const EnterKey& enter : kEnterKeys) {
            SCOPED_TRACE(button->objectName().toStdString() + ", " + enter.name);
            QSignalSpy clicked(button, &QPushButton::clicked);
            ASSERT_NO_FATAL_FAILURE(pressOnFocused(*button, enter));
            EXPECT_EQ(clicked.count(), 1);
        }
    }
}

TEST_F(KeyboardOnForm, EnterOnHelpShowsItsMessageAndOnClearListEmptiesTheList) {
    struct Row {
        const char* button;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"PushButton3",
         [this] {
             ASSERT_EQ(dialogs.boxes.size(), 1u);
             EXPECT_EQ(dialogs.boxes[0].text,
                       "The cells that you work on must be numbers only, not text or numbers "
                       "and text.");
             EXPECT_EQ(form->fileList().count(), 2);
         }},
        {"PushButton7",
         [this] {
             EXPECT_TRUE(dialogs.boxes.empty());
             EXPECT_EQ(form->fileList().count(), 0);
         }},
    };
    for (const Row& row : rows) {
        for (const EnterKey& enter : kEnterKeys) {
            SCOPED_TRACE(std::string(row.button) + ", " + enter.name);
            startForm();
            dialogs.boxes.clear();
            form->fileList().append("/data/one.xlsx");
            form->fileList().append("/data/two.xlsx");
            auto* button = form->findChild<QPushButton*>(row.button);
            ASSERT_NE(button, nullptr);
            ASSERT_NO_FATAL_FAILURE(pressOnFocused(*button, enter));
            row.check();
        }
    }
}

} // namespace
} // namespace brindlemark::testing
