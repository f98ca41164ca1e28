// Folder walks of the window ("Add All Excel Files In Folder" and a dropped folder) over a
// generated tree of a few thousand entries: the walk runs behind its progress window with the
// window busy, gives exactly what the direct walk gives, and Cancel adds nothing.

#include "app/walk/folder_walk_dialog.h"
#include "filelist/walk/add_files_routes.h"
#include "folder_tree.h"
#include "form1_fixture.h"
#include "test_workbooks.h"

#include <QPushButton>
#include <QTest>

namespace brindlemark::testing {
namespace {

namespace fs = std::filesystem;

// 20 folders of 4 subfolders with 30 files of mixed kinds and a lock file each, and a hidden
// folder: about 2,600 files in 100 folders.
void makeLargeTree(const fs::path& top) {
    const char* const kinds[] = {".xlsx", ".xls", ".csv", ".txt", ".xlsm"};
    for (int outer = 0; outer < 20; ++outer) {
        const fs::path department = top / ("dept" + std::to_string(outer));
        touch(department / "summary.xlsx");
        for (int inner = 0; inner < 4; ++inner) {
            const fs::path year = department / ("year" + std::to_string(inner));
            for (int file = 0; file < 30; ++file)
                touch(year / ("book" + std::to_string(file) + kinds[file % 5]));
            touch(year / "~$book0.xlsx");
        }
    }
    touch(top / ".cache" / "hidden.xlsx");
}

// The push buttons of the main window itself (the progress window is its child too).
QStringList enabledButtonsOf(app::Form1& form) {
    QStringList enabled;
    for (QPushButton* button : form.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (button->isEnabled()) enabled << button->objectName();
    return enabled;
}

// Notes how the main window looks when the walk's progress window opens, tries to drop a file
// meanwhile, and presses Enter on the progress window's Cancel if asked to.
class WalkWindowSpy : public QObject {
  public:
    WalkWindowSpy(app::Form1& form, QString extraFile, bool pressCancel)
        : form_(form), extraFile_(std::move(extraFile)), pressCancel_(pressCancel) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~WalkWindowSpy() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<app::FolderWalkDialog*>(watched);
        if (dialog == nullptr || event->type() != QEvent::Show) return false;
        ++shown;
        modalToTheWindow =
            dialog->parentWidget() == &form_ && dialog->windowModality() == Qt::WindowModal;
        enabledButtons = enabledButtonsOf(form_);
        form_.ListView1_OLEDragDrop({extraFile_});
        if (pressCancel_) QTest::keyClick(&dialog->cancelButton(), Qt::Key_Return);
        return false;
    }

    int shown = 0;
    bool modalToTheWindow = false;
    QStringList enabledButtons;

  private:
    app::Form1& form_;
    QString extraFile_;
    bool pressCancel_;
};

using WalkOnForm = Form1Fixture;

TEST_F(WalkOnForm, TheWalkRunsBehindItsProgressWindowAndCancelAddsNothing) {
    const fs::path top = folder() / "Data";
    makeLargeTree(top);
    const QString extra = qPath(folder() / "dropped-while-walking.xlsx");
    struct Row {
        bool drop; // else "Add All Excel Files In Folder"
        bool cancel;
    };
    for (const Row row : {Row{false, false}, Row{true, false}, Row{false, true}, Row{true, true}}) {
        SCOPED_TRACE(std::string(row.drop ? "drop" : "folder button") +
                     (row.cancel ? ", cancelled" : ""));
        startForm();
        form->fileList().append("/earlier.xlsx");
        WalkWindowSpy spy(*form, extra, row.cancel);
        std::vector<fs::path> direct;
        if (row.drop) {
            drop(*filesData({top}));
            direct = filelist::collectDroppedPaths({top}).files;
        } else {
            dialogs.inputAnswers = {"xl*"};
            dialogs.folderAnswers = {qPath(top)};
            form->controls().PushButton5->click();
            direct = filelist::collectFilesByExtension(top, "xl*").files;
        }

        EXPECT_EQ(spy.shown, 1);
        EXPECT_TRUE(spy.modalToTheWindow);
        // Only Help stays usable: it starts no work and leaves the list alone.
        EXPECT_EQ(spy.enabledButtons, QStringList{"PushButton3"});
        std::vector<QString> expected{"/earlier.xlsx"};
        if (!row.cancel) {
            ASSERT_GT(direct.size(), 1000u);
            for (const QString& path : asList(direct))
                expected.push_back(path);
        }
        EXPECT_EQ(listed(), expected);
        EXPECT_FALSE(form->busy());
        EXPECT_EQ(enabledButtonsOf(*form).size(), 6);
        EXPECT_EQ(form->pointerState(), app::pointer::kDefault);
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

TEST_F(WalkOnForm, DroppedFilesWithoutAFolderNeedNoProgressWindow) {
    const fs::path book = folder() / "Book.xlsx";
    touch(book);
    startForm();
    WalkWindowSpy spy(*form, qPath(book), /*pressCancel=*/false);
    drop(*filesData({book}));
    EXPECT_EQ(spy.shown, 0);
    EXPECT_EQ(listed(), asList({book}));
}

} // namespace
} // namespace brindlemark::testing
