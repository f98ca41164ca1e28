// "Start Converting" on real workbook files with scripted boxes, probe and block picker.

#include "app/run/conversion_progress_dialog.h"
#include "app/run/running_spreadsheet_question.h"
#include "form1_fixture.h"
#include "test_workbooks.h"

#include <QApplication>
#include <QProcess>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

namespace brindlemark::testing {
namespace {

using ooxml_testing::fileBytes;

// Each Inch To Centimeter pass multiplies a cell by this factor, so 10 becomes 25.4 after one pass
// and 64.516 after two.
constexpr double kCentimetresPerInch = 2.54;

// Fixture for runs started with PushButton2: each test writes workbooks into folder(), lists them
// on a fresh form and clicks the button, then checks the boxes recorded in dialogs and the bytes
// or cells of the files.
class ConversionRunOnForm : public Form1Fixture {
  protected:
    // Writes the values as numbers into a new workbook in the test folder and returns its path;
    // with the default {1, 10}, the cells read back at {1, 1} and {2, 2} hold 1 and 10.
    std::filesystem::path workbook(const std::string& name, std::vector<double> values = {1, 10}) {
        const std::filesystem::path path = folder() / name;
        writeNumbersWorkbook(path, values);
        return path;
    }

    // Starts the form and appends each path to its file list in the given order, duplicates
    // included; this is the list the run walks.
    app::Form1& formListing(const std::vector<std::filesystem::path>& paths) {
        app::Form1& window = startForm();
        for (const auto& path : paths)
            window.fileList().append(qPath(path));
        return window;
    }

    // Unchecks all three scope options so scopeCode() reports 0. Auto-exclusion is turned off
    // first because Qt refuses setChecked(false) on the checked button of an auto-exclusive group,
    // which would leave one option set.
    static void selectNoScope(app::Form1& window) {
        for (QRadioButton* option :
             {window.controls().Option3, window.controls().Option4, window.controls().Option5}) {
            option->setAutoExclusive(false);
            option->setChecked(false);
        }
        ASSERT_EQ(window.scopeCode(), 0);
    }

    // Texts of the recorded boxes in the order shown, so a whole run can be compared with one
    // vector.
    std::vector<QString> boxTexts() const {
        std::vector<QString> texts;
        for (const ShownBox& box : dialogs.boxes)
            texts.push_back(box.text);
        return texts;
    }

    // Finds the visible progress dialog among the top-level widgets, or returns nullptr once it
    // has closed; a hidden dialog that still exists does not count.
    static app::ConversionProgressDialog* progressWindow() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<app::ConversionProgressDialog*>(window))
                if (progress->isVisible()) return progress;
        return nullptr;
    }
};

// With an empty list the run stops at its first check. The running-spreadsheet probe is never
// called, even though the fixture would report one open, and the pointer is back to default.
TEST_F(ConversionRunOnForm, EmptyListSaysNoFilesAddedAndTouchesNothing) {
    runningSpreadsheet = app::RunningSpreadsheet{"LibreOffice", "soffice.bin"};
    app::Form1& window = startForm();
    window.controls().PushButton2->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "No files added.");
    EXPECT_EQ(dialogs.boxes[0].title, "Brindlemark");
    EXPECT_EQ(dialogs.boxes[0].style, 0);
    EXPECT_EQ(probes, 0);
    EXPECT_EQ(window.pointerState(), app::pointer::kDefault);
}

// Answering No to the open-application question ends the run before any file is touched: the
// question is the only box, with no Done., and the workbook keeps its bytes.
TEST_F(ConversionRunOnForm, OpenApplicationAnsweredNoConvertsNothing) {
    const auto book = workbook("Book.xlsx");
    const std::string before = fileBytes(book);
    runningSpreadsheet = app::RunningSpreadsheet{"LibreOffice", "soffice.bin"};
    dialogs.answers = {app::box::kAnswerNo};
    app::Form1& window = formListing({book});
    window.controls().PushButton2->click();

    ASSERT_EQ(dialogs.boxes.size(), 1u) << "no Done. after No";
    EXPECT_EQ(dialogs.boxes[0].style, app::box::kYesNo);
    EXPECT_EQ(dialogs.boxes[0].title, "Brindlemark");
    // The question names both the application and its process from the probe's result, and joins
    // its parts with \r and \r\n exactly as written here.
    EXPECT_EQ(dialogs.boxes[0].text,
              "LibreOffice may be open. It is recommended that you close LibreOffice first.\r"
              "Use " +
                  QString::fromStdString(app::processManagerName()) +
                  " > soffice.bin if necessary.\r\n\r\nWould you like to proceed anyway?");
    EXPECT_EQ(fileBytes(book), before);
    EXPECT_EQ(window.pointerState(), app::pointer::kDefault);
}

TEST_F(ConversionRunOnForm, OpenApplicationAnsweredYesOrAFailingProbeStillConverts) {
    const auto book = workbook("Book.xlsx", {10});
    runningSpreadsheet = app::RunningSpreadsheet{"LibreOffice", "soffice.bin"};
    dialogs.answers = {app::box::kAnswerYes};
    app::Form1& window = formListing({book});
    window.controls().PushButton2->click();
    EXPECT_EQ(boxTexts().back(), "Done.");
    // After Yes, the cell holding 10 becomes 25.4.
    EXPECT_DOUBLE_EQ(numberAt(book, 0, {1, 1}), 10 * kCentimetresPerInch);

    // A probe that throws means nothing is open: no question, the run goes ahead.
    dialogs.boxes.clear();
    // Replaces the probe on the live form; the exception from this probe must not turn into a
    // report box.
    window.runHooks().findRunningSpreadsheet = []() -> std::optional<app::RunningSpreadsheet> {
        throw std::runtime_error("no process list");
    };
    window.controls().PushButton2->click();
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Done."});
    // The same file is converted a second time, so the 25.4 left by the first run becomes 64.516.
    EXPECT_DOUBLE_EQ(numberAt(book, 0, {1, 1}), 10 * kCentimetresPerInch * kCentimetresPerInch);
}

// A file that cannot be opened gives exactly one report, at statement 114 of the click handler.
// The loop then goes on to the next file, and the run still ends with Done.
TEST_F(ConversionRunOnForm, MissingFirstFileGivesOneReportAndTheSecondIsConverted) {
    const auto missing = folder() / "Missing.xlsx";
    const auto book = workbook("Second.xlsx", {1, 10});
    app::Form1& window = formListing({missing, book});
    window.controls().PushButton2->click();

    ASSERT_EQ(dialogs.boxes.size(), 2u);
    const ShownBox& report = dialogs.boxes[0];
    EXPECT_EQ(report.title, "Application Error");
    EXPECT_EQ(report.style, app::box::kExclamation);
    EXPECT_TRUE(report.text.contains("Missing.xlsx")) << report.text.toStdString();
    EXPECT_TRUE(
        report.text.contains("\r\nin Brindlemark11/7/2013.Form1.PushButton2_Click at line 114\r\r"))
        << report.text.toStdString();
    EXPECT_EQ(dialogs.boxes[1].text, "Done.");
    // Values {1, 10} become 2.54 and 25.4.
    EXPECT_DOUBLE_EQ(numberAt(book, 0, {1, 1}), 1 * kCentimetresPerInch);
    EXPECT_DOUBLE_EQ(numberAt(book, 0, {2, 2}), 10 * kCentimetresPerInch);
    EXPECT_EQ(window.pointerState(), app::pointer::kDefault);
}

// With scopeCode() at 0 no cell is converted, yet Done. is still shown and both files keep their
// exact bytes.
TEST_F(ConversionRunOnForm, NoScopeSelectedLeavesEveryFileAsItWas) {
    const auto first = workbook("A.xlsx");
    const auto second = workbook("B.xlsx");
    const std::string firstBefore = fileBytes(first);
    const std::string secondBefore = fileBytes(second);
    app::Form1& window = formListing({first, second});
    selectNoScope(window);
    window.controls().PushButton2->click();
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Done."});
    EXPECT_EQ(fileBytes(first), firstBefore) << "an unchanged workbook is not rewritten";
    EXPECT_EQ(fileBytes(second), secondBefore);
}

// activeTab(1) marks the second sheet active; Option4 converts only that sheet, so sheet index 1
// reads 2.54 while sheet 0 keeps 1.
TEST_F(ConversionRunOnForm, ActiveSheetScopeConvertsOnlyTheActiveSheet) {
    const auto book = folder() / "Sheets.xlsx";
    ooxml_testing::WorkbookBuilder()
        .sheet({"First", numberRows({1})})
        .sheet({"Second", numberRows({1})})
        .activeTab(1)
        .writeTo(book);
    app::Form1& window = formListing({book});
    window.controls().Option4->setChecked(true);
    window.controls().PushButton2->click();
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Done."});
    EXPECT_DOUBLE_EQ(numberAt(book, 0, {1, 1}), 1);
    EXPECT_DOUBLE_EQ(numberAt(book, 1, {1, 1}), kCentimetresPerInch);
}

// Duplicates are not merged: each entry is a separate pass over the same file, so 10 is multiplied
// by 2.54 twice.
TEST_F(ConversionRunOnForm, APathListedTwiceIsConvertedTwice) {
    const auto book = workbook("Twice.xlsx", {10});
    app::Form1& window = formListing({book, book});
    window.controls().PushButton2->click();
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Done."});
    EXPECT_DOUBLE_EQ(numberAt(book, 0, {1, 1}), 10 * kCentimetresPerInch * kCentimetresPerInch);
}

// Converts back from centimetres, so 2.54 becomes 1; the result is compared within 1e-12 because
// the conversion need not land exactly on 1.0.
TEST_F(ConversionRunOnForm, TheChosenConversionIsUsed) {
    const auto book = workbook("Back.xlsx", {2.54});
    app::Form1& window = formListing({book});
    window.controls().Combo1->setCurrentIndex(1); // "Centimeter To Inch"
    window.controls().PushButton2->click();
    EXPECT_NEAR(numberAt(book, 0, {1, 1}), 1.0, 1e-12);
}

// The second of three sheets carries sheetProtection, so converting its cell A1 fails. The report
// names that cell, the file and statement 124, and the whole file keeps its bytes, including the
// unprotected sheets around it.
TEST_F(ConversionRunOnForm, AProtectedSheetInTheMiddleLeavesTheFileByteIdentical) {
    const auto book = folder() / "Protected.xlsx";
    ooxml_testing::WorkbookBuilder()
        .sheet({"Open", numberRows({1, 2})})
        .sheet({"Locked", numberRows({3}), "<sheetProtection sheet=\"1\"/>"})
        .sheet({"After", numberRows({4})})
        .writeTo(book);
    const auto next = workbook("Next.xlsx", {5});
    const std::string before = fileBytes(book);
    app::Form1& window = formListing({book, next});
    window.controls().PushButton2->click();

    ASSERT_EQ(dialogs.boxes.size(), 2u);
    const QString report = dialogs.boxes[0].text;
    EXPECT_TRUE(report.contains("Locked!A1")) << report.toStdString();
    EXPECT_TRUE(report.contains("Protected.xlsx")) << report.toStdString();
    EXPECT_TRUE(report.contains("PushButton2_Click at line 124")) << report.toStdString();
    EXPECT_EQ(dialogs.boxes[1].text, "Done.");
    EXPECT_EQ(fileBytes(book), before);
    EXPECT_DOUBLE_EQ(numberAt(next, 0, {1, 1}), 5 * kCentimetresPerInch) << "the run goes on";
}

// Block scope asks the picker once per file, in list order, while the progress window is
// application modal. A nullopt answer stands for Cancel: that file gets one report at statement
// 138 and keeps its bytes, while the other two files change only inside their picked blocks.
TEST_F(ConversionRunOnForm, BlockScopeShowsOnePickerPerFileAndCancelLeavesThatFileAlone) {
    const auto first = workbook("One.xlsx", {1, 2, 3});
    const auto second = workbook("Two.xlsx", {1, 2, 3});
    const auto third = workbook("Three.xlsx", {1, 2, 3});
    const std::string secondBefore = fileBytes(second);
    app::Form1& window = formListing({first, second, third});
    window.controls().Option5->setChecked(true);
    // Sheet 0, from cell {2, 1} to {3, 1}: only those two cells of One.xlsx change, so {1, 1}
    // stays 1 and {2, 2} stays 2.
    const app::PickedBlock columnAFromRow2{0, {{2, 1}, {3, 1}}};
    blockAnswers = {columnAFromRow2, std::nullopt, app::PickedBlock{0, {{1, 2}, {1, 2}}}};
    std::vector<int> pointerWhilePicking;
    std::vector<bool> windowBlocked;
    // Runs at each picker answer, sampling the pointer state and the progress window's modality at
    // that moment.
    whilePicking = [&] {
        pointerWhilePicking.push_back(window.pointerState());
        app::ConversionProgressDialog* progress = progressWindow();
        windowBlocked.push_back(progress != nullptr &&
                                progress->windowModality() == Qt::ApplicationModal);
    };
    window.controls().PushButton2->click();

    EXPECT_EQ(pickedIn, (std::vector<std::filesystem::path>{first, second, third}));
    EXPECT_EQ(pointerWhilePicking, (std::vector<int>{11, 11, 11}));
    EXPECT_EQ(windowBlocked, (std::vector<bool>{true, true, true}));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_TRUE(dialogs.boxes[0].text.contains("Two.xlsx"));
    EXPECT_TRUE(dialogs.boxes[0].text.contains("PushButton2_Click at line 138"));
    EXPECT_EQ(dialogs.boxes[1].text, "Done.");

    EXPECT_DOUBLE_EQ(numberAt(first, 0, {1, 1}), 1);
    EXPECT_DOUBLE_EQ(numberAt(first, 0, {2, 1}), 2 * kCentimetresPerInch);
    EXPECT_DOUBLE_EQ(numberAt(first, 0, {3, 1}), 3 * kCentimetresPerInch);
    EXPECT_DOUBLE_EQ(numberAt(first, 0, {2, 2}), 2);
    EXPECT_EQ(fileBytes(second), secondBefore);
    // In the third file the one-cell block {1, 2} becomes 2.54, while the neighbouring {1, 1}
    // keeps 1.
    EXPECT_DOUBLE_EQ(numberAt(third, 0, {1, 2}), kCentimetresPerInch);
    EXPECT_DOUBLE_EQ(numberAt(third, 0, {1, 1}), 1);
    EXPECT_EQ(progressWindow(), nullptr) << "the progress window closes with the run";
    EXPECT_EQ(window.pointerState(), app::pointer::kDefault);
}

// The run works on a worker thread: the picker is answered on the window's thread while the
// progress window is up, the buttons that start more work are disabled, and Cancel is
// acknowledged at once. The workbook in hand, a large one, is discarded unsaved.
TEST_F(ConversionRunOnForm, CancelStopsInsideTheFileInHandAndLeavesItAndTheRestUntouched) {
    // 20000 values make the first workbook large enough that Cancel lands while that file is still
    // in hand.
    std::vector<double> manyValues(20000);
    for (std::size_t i = 0; i < manyValues.size(); ++i)
        manyValues[i] = static_cast<double>(i);
    const auto first = workbook("One.xlsx", manyValues);
    const auto second = workbook("Two.xlsx", {1});
    const std::string firstBefore = fileBytes(first);
    const std::string secondBefore = fileBytes(second);
    app::Form1& window = formListing({first, second});
    window.controls().Option5->setChecked(true);
    // The first block spans rows 1 to 20000 in two columns. The second answer is never used,
    // because the run stops before the second file.
    blockAnswers = {app::PickedBlock{0, {{1, 1}, {20000, 2}}},
                    app::PickedBlock{0, {{1, 1}, {1, 1}}}};
    QString shownWhilePicking;
    QString cancelAcknowledged;
    bool startDisabled = false;
    bool pickedOnWindowThread = false;
    // Runs while the first picker is open: it records the thread, the progress texts and the
    // button states, then clicks Cancel and reads the button text straight after the click.
    whilePicking = [&] {
        pickedOnWindowThread = QThread::currentThread() == window.thread();
        app::ConversionProgressDialog* progress = progressWindow();
        ASSERT_NE(progress, nullptr);
        shownWhilePicking = progress->counterText() + " " + progress->fileText();
        startDisabled = !window.controls().PushButton2->isEnabled() &&
                        !window.controls().PushButton7->isEnabled();
        progress->cancelButton().click();
        cancelAcknowledged = progress->cancelButton().text();
    };
    window.controls().PushButton2->click();

    EXPECT_TRUE(pickedOnWindowThread);
    EXPECT_EQ(shownWhilePicking, "File 1 of 2 One.xlsx");
    EXPECT_TRUE(startDisabled);
    EXPECT_EQ(cancelAcknowledged, QStringLiteral("Cancelling…"));
    // Only the first file reached the picker.
    EXPECT_EQ(pickedIn.size(), 1u);
    EXPECT_EQ(fileBytes(first), firstBefore) << "the file in hand is discarded";
    EXPECT_EQ(fileBytes(second), secondBefore);
    // The cancelled file in hand counts as untouched, not as converted, so both files are reported
    // as left alone.
    EXPECT_EQ(boxTexts(),
              std::vector<QString>{"Cancelled. 0 of 2 files were converted; 2 were left untouched."});
    // The start button is enabled again and the pointer restored once the run ends.
    EXPECT_TRUE(window.controls().PushButton2->isEnabled());
    EXPECT_EQ(window.pointerState(), app::pointer::kDefault);
}

// The window and the command line convert through the same per-file code: the same files
// come out byte for byte the same.
TEST_F(ConversionRunOnForm, TheWindowAndTheCommandLineGiveTheSameFiles) {
    // Three sets of values, including a negative, a fraction and a large number, so the byte
    // comparison covers several number forms.
    const std::vector<std::vector<double>> contents = {{1, 2.5, -3}, {0.125, 1e6}, {42}};
    std::vector<std::filesystem::path> viaWindow;
    std::vector<std::filesystem::path> viaCommandLine;
    // Command-line options that match the window's settings below, Entire workbook scope and the
    // first conversion; each copy's path is appended in the loop.
    QStringList arguments = {"--conversion", "Inch To Centimeter", "--scope", "workbook"};
    for (std::size_t i = 0; i < contents.size(); ++i) {
        viaWindow.push_back(workbook("Window" + std::to_string(i) + ".xlsx", contents[i]));
        viaCommandLine.push_back(folder() / ("Line" + std::to_string(i) + ".xlsx"));
        // Each copy is made before any conversion, so both routes start from the same bytes.
        std::filesystem::copy_file(viaWindow.back(), viaCommandLine.back());
        arguments << qPath(viaCommandLine.back());
    }
    app::Form1& window = formListing(viaWindow);
    window.controls().Option3->setChecked(true);
    window.controls().Combo1->setCurrentIndex(0); // Inch To Centimeter
    window.controls().PushButton2->click();
    ASSERT_EQ(boxTexts(), std::vector<QString>{"Done."});

    QProcess converter;
    // BRINDLEMARK_CONVERT names the converter program; the test waits up to 60000 ms and prints
    // its standard error if it exits non-zero.
    converter.start(QStringLiteral(BRINDLEMARK_CONVERT), arguments);
    ASSERT_TRUE(converter.waitForFinished(60000));
    ASSERT_EQ(converter.exitCode(), 0) << converter.readAllStandardError().toStdString();
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // The first cell must have changed, for example 1 to 2.54, so that equal bytes cannot come
        // from two untouched files.
        EXPECT_DOUBLE_EQ(numberAt(viaWindow[i], 0, {1, 1}), contents[i][0] * kCentimetresPerInch);
        EXPECT_EQ(fileBytes(viaWindow[i]), fileBytes(viaCommandLine[i])) << i;
    }
}

} // namespace
} // namespace brindlemark::testing
