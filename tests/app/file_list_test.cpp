#include "filelist/file_list_model.h"
#include "filelist/file_list_view.h"
#include "form1_fixture.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace brindlemark::testing {
namespace {

using filelist::FileListModel;

TEST(FileListModel, KeepsEntriesInOrderWithDuplicates) {
    FileListModel list;
    list.append("/data/a.xlsx");
    list.append("/data/a.xlsx");
    list.append("not even a path");
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(1), "/data/a.xlsx");
    EXPECT_EQ(list.item(2), "/data/a.xlsx");
    EXPECT_EQ(list.item(3), "not even a path");
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_THROW(list.item(0), std::out_of_range);
    EXPECT_THROW(list.item(4), std::out_of_range);
}

TEST(FileListModel, RemovingMovesLaterEntriesUpAndClearEmpties) {
    FileListModel list;
    for (const char* path : {"one", "two", "three"})
        list.append(path);
    list.removeAt(2);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(2), "three");
    EXPECT_THROW(list.removeAt(3), std::out_of_range);
    EXPECT_EQ(list.count(), 2);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

class FileListOnForm : public Form1Fixture {
  protected:
    app::Form1& withEntries(std::initializer_list<const char*> paths) {
        app::Form1& window = startForm();
        for (const char* path : paths)
            window.fileList().append(path);
        return window;
    }
    void select(app::Form1& window, int position) {
        filelist::FileListView& view = *window.controls().ListView1;
        view.setCurrentIndex(view.model()->index(position - 1, 0));
        ASSERT_EQ(view.selectedPosition(), position);
    }
};

TEST_F(FileListOnForm, DeleteRemovesTheSelectedEntryWhateverTheModifiers) {
    app::Form1& window = withEntries({"a", "b", "c", "d"});
    filelist::FileListView& view = *window.controls().ListView1;
    select(window, 2);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(window.fileList().entries(), (QStringList{"a", "c", "d"}));
    select(window, 1);
    QTest::keyClick(&view, Qt::Key_Delete, Qt::ShiftModifier);
    select(window, 2);
    QTest::keyClick(&view, Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(window.fileList().entries(), (QStringList{"c"}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FileListOnForm, OtherKeysRemoveNothingAndKeepTheirOwnMeaning) {
    app::Form1& window = withEntries({"a", "b", "c"});
    filelist::FileListView& view = *window.controls().ListView1;
    select(window, 1);
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_A, Qt::Key_Space, Qt::Key_Return})
        QTest::keyClick(&view, key);
    EXPECT_EQ(window.fileList().count(), 3);
    select(window, 1);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.currentIndex().row(), 1); // the arrow keys still move the selection
}

TEST_F(FileListOnForm, DoubleClickRemovesTheSelectedEntry) {
    app::Form1& window = withEntries({"a", "b", "c"});
    filelist::FileListView& view = *window.controls().ListView1;
    const QRect second = view.visualRect(view.model()->index(1, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(window.fileList().entries(), (QStringList{"a", "c"}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FileListOnForm, RemovalWithNothingSelectedDoesNothingSilently) {
    app::Form1& window = withEntries({});
    filelist::FileListView& view = *window.controls().ListView1;
    QTest::keyClick(&view, Qt::Key_Delete);
    window.ListView1_DblClick();
    window.fileList().append("a");
    view.clearSelection();
    QTest::keyClick(&view, Qt::Key_Delete);
    window.ListView1_DblClick();
    EXPECT_EQ(window.fileList().count(), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FileListOnForm, ClearListEmptiesWithoutAnyMessage) {
    app::Form1& window = withEntries({"a", "a", "b"});
    window.controls().PushButton7->click();
    EXPECT_EQ(window.fileList().count(), 0);
    window.controls().PushButton7->click(); // on an empty list
    EXPECT_EQ(window.fileList().count(), 0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FileListOnForm, LongPathsAreCutAtTheColumnUntilItIsWidened) {
    app::Form1& window = startForm();
    filelist::FileListView& view = *window.controls().ListView1;
    window.fileList().append("/" + QString("very long folder name/").repeated(20) + "book.xlsx");
    const int columnWidth = view.header()->sectionSize(0);
    EXPECT_EQ(columnWidth, 467); // 7000 twips at 96 DPI, not stretched by the long entry
    view.header()->resizeSection(0, 3000);
    QCoreApplication::processEvents();
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
}

TEST_F(FileListOnForm, TheListStartsEmptyAtEveryStart) {
    withEntries({"a", "b"});
    EXPECT_EQ(startForm().fileList().count(), 0);
}

} // namespace
} // namespace brindlemark::testing
