// The per-file run without a window: application objects, pointer statements and saving,
// on real workbook files.

#include "app/handler_steps.h"
#include "app/run/conversion_run.h"
#include "recording_dialog_service.h"
#include "test_workbooks.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brindlemark::testing {
namespace {

using ooxml_testing::fileBytes;

// Passes everything to a real application and counts how often it is quit.
class CountingApplication final : public spreadsheet::Application {
  public:
    CountingApplication(std::unique_ptr<spreadsheet::Application> real, int& quits)
        : real_(std::move(real)), quits_(quits) {}
    std::string name() const override { return real_->name(); }
    spreadsheet::Workbook& open(const std::filesystem::path& path) override {
        return real_->open(path);
    }
    std::size_t workbookCount() const override { return real_->workbookCount(); }
    spreadsheet::Workbook& workbook(std::size_t index) override { return real_->workbook(index); }
    void quit() override {
        ++quits_;
        real_->quit();
    }

  private:
    std::unique_ptr<spreadsheet::Application> real_;
    int& quits_;
};

class ConversionRunTest : public ::testing::Test {
  protected:
    std::filesystem::path folder() const { return temp.path().toStdString(); }

    app::ConversionRun runWith(conversion::Scope scope) {
        app::RunChoices choices;
        choices.scope = scope;
        choices.options.position = 0; // Inch To Centimeter
        return app::ConversionRun(
            [this](const std::filesystem::path& path) -> std::unique_ptr<spreadsheet::Application> {
                auto real = engines.applicationFor(path);
                ++created;
                return std::make_unique<CountingApplication>(std::move(real), quits);
            },
            choices,
            [this](spreadsheet::Workbook&) {
                std::optional<app::PickedBlock> answer = block;
                return answer;
            },
            [this](int number, const QString& description) { steps.fail(number, description); },
            [this](int number) { hourglassAt.push_back(number); });
    }

    QTemporaryDir temp;
    RecordingDialogService dialogs;
    app::HandlerSteps steps{dialogs, "PushButton2_Click"};
    spreadsheet::EngineSet engines{numfmt::NumberLocale::usEnglish()};
    std::optional<app::PickedBlock> block;
    int created = 0;
    int quits = 0;
    std::vector<int> hourglassAt;
};

TEST_F(ConversionRunTest, EveryScopeSetsTheHourglassAtItsStatementsAndSavesOnce) {
    const auto book = folder() / "Book.xlsx";
    writeNumbersWorkbook(book, {1});
    const app::FileRunResult result = runWith(conversion::Scope::Workbook).convertFile(qPath(book));
    EXPECT_TRUE(result.opened && result.scanned && result.saved);
    EXPECT_EQ(hourglassAt, (std::vector<int>{112, 116, 120}));

    hourglassAt.clear();
    runWith(conversion::Scope::ActiveSheet).convertFile(qPath(book));
    EXPECT_EQ(hourglassAt, (std::vector<int>{112, 116, 120, 128}));

    hourglassAt.clear();
    block = app::PickedBlock{0, {{1, 1}, {1, 1}}};
    runWith(conversion::Scope::Block).convertFile(qPath(book));
    EXPECT_EQ(hourglassAt, (std::vector<int>{112, 116, 120, 134}));

    EXPECT_DOUBLE_EQ(numberAt(book, 0, {1, 1}), 2.54 * 2.54 * 2.54);
    EXPECT_DOUBLE_EQ(numberAt(book, 0, {1, 2}), 2.54 * 2.54);
    EXPECT_EQ(created, 3);
    EXPECT_EQ(quits, 3);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ConversionRunTest, EveryApplicationIsQuitAlsoWhenItsFileFails) {
    const auto notAWorkbook = folder() / "Broken.xlsx";
    ooxml_testing::writeFile(notAWorkbook, "PK\x03\x04 not really a zip");
    const auto locked = folder() / "Locked.xlsx";
    ooxml_testing::WorkbookBuilder()
        .sheet({"Sheet1", numberRows({1}), "<sheetProtection sheet=\"1\"/>"})
        .writeTo(locked);
    const auto unchanged = folder() / "Unchanged.xlsx";
    writeNumbersWorkbook(unchanged, {1});
    const std::string lockedBefore = fileBytes(locked);
    const std::string unchangedBefore = fileBytes(unchanged);

    app::ConversionRun run = runWith(conversion::Scope::Workbook);
    const app::FileRunResult broken = run.convertFile(qPath(notAWorkbook));
    const app::FileRunResult refused = run.convertFile(qPath(locked));
    EXPECT_FALSE(broken.opened);
    EXPECT_TRUE(refused.opened);
    EXPECT_FALSE(refused.scanned);
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(fileBytes(locked), lockedBefore);

    const app::FileRunResult nothing =
        runWith(conversion::Scope::Block).convertFile(qPath(unchanged)); // the picker cancels
    EXPECT_FALSE(nothing.scanned);
    EXPECT_EQ(fileBytes(unchanged), unchangedBefore);

    EXPECT_EQ(quits, created) << "no engine is left behind";
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_TRUE(dialogs.boxes[0].text.contains("at line 114"));
    EXPECT_TRUE(dialogs.boxes[1].text.contains("at line 124"));
    EXPECT_TRUE(dialogs.boxes[2].text.contains("at line 138"));
}

} // namespace
} // namespace brindlemark::testing
