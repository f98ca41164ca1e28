// bench_app_run [FILES]: the window's "Start Converting" over many small workbooks (scripted
// boxes, offscreen), against the same files converted by calling the conversion core directly
// in the same run. Prints files per second for both and their ratio.

#include "app/dialog_service.h"
#include "app/form1.h"
#include "app/handler_steps.h"
#include "conversion/file_conversion.h"
#include "desktop/settings_store.h"
#include "samples/xlsx_writer.h"
#include "spreadsheet/engine_set.h"

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace brindlemark;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Answers every box at once and counts the error reports.
class CountingDialogs final : public app::DialogService {
  public:
    int messageBox(const QString& text, const QString& title, int style) override {
        if (title == app::kErrorReportTitle) {
            ++reports;
            std::fprintf(stderr, "report: %s\n", qPrintable(text));
        }
        return (style & 0x7) == app::box::kYesNo ? app::box::kAnswerYes : app::box::kAnswerOk;
    }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFiles(const QString&, const QString&) override { return {}; }
    QString pickFolder(const QString&) override { return {}; }
    int reports = 0;
};

samples::WorkbookContent smallWorkbook() {
    samples::Sheet sheet{"Lengths", {}};
    sheet.rows.push_back({samples::Text{"Item"}, samples::Text{"Length (in)"}});
    for (int row = 1; row <= 20; ++row)
        sheet.rows.push_back(
            {samples::Text{"Part " + std::to_string(row)}, samples::Number{row * 1.25}});
    return {{sheet}, 0};
}

std::vector<fs::path> copies(const fs::path& original, const fs::path& folder, int count) {
    fs::create_directories(folder);
    std::vector<fs::path> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(folder / ("Book" + std::to_string(i) + ".xlsx"));
        fs::copy_file(original, paths.back(), fs::copy_options::overwrite_existing);
    }
    return paths;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int fileCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    QTemporaryDir temp;
    const fs::path root = temp.path().toStdString();
    const fs::path original = root / "Original.xlsx";
    samples::writeXlsx(original, smallWorkbook());
    const auto direct = copies(original, root / "direct", fileCount);
    const auto windowed = copies(original, root / "window", fileCount);

    conversion::FileJob job;
    job.scope = conversion::Scope::Workbook;
    job.scan.position = 0; // Inch To Centimeter, the window's default
    job.scan.locale = numfmt::NumberLocale::fromEnvironment();

    // Baseline: the conversion core alone, one application object per file.
    const auto directStart = Clock::now();
    {
        spreadsheet::EngineSet engines(job.scan.locale);
        for (const fs::path& path : direct) {
            conversion::convertFile(
                [&](const fs::path& file) { return engines.applicationFor(file); }, path, job);
        }
    }
    const double directSeconds = secondsSince(directStart);

    // The window: list filled, entire-workbook scope, progress window up, boxes answered.
    CountingDialogs dialogs;
    desktop::SettingsStore settings =
        desktop::SettingsStore::iniFile(temp.filePath(QStringLiteral("Morvantis.ini")));
    app::StartupHooks hooks;
    hooks.spreadsheetEngineAvailable = [] { return true; };
    hooks.splashHold = std::chrono::milliseconds(0);
    app::Form1 form(dialogs, settings, hooks);
    form.runHooks().findRunningSpreadsheet = [] { return std::nullopt; };
    form.startUp();
    for (const fs::path& path : windowed)
        form.fileList().append(QString::fromStdString(path.string()));
    const auto windowStart = Clock::now();
    form.PushButton2_Click();
    const double windowSeconds = secondsSince(windowStart);

    const double directRate = fileCount / directSeconds;
    const double windowRate = fileCount / windowSeconds;
    std::printf("files:                      %d small workbooks (21 rows each)\n", fileCount);
    std::printf("baseline (conversion core): %8.1f files/s (%.3f s)\n", directRate, directSeconds);
    std::printf("window run (PushButton2):   %8.1f files/s (%.3f s)\n", windowRate, windowSeconds);
    std::printf("ratio window/baseline:      %8.3f\n", windowRate / directRate);
    std::printf("goal >= 100 files/s:        %s\n", windowRate >= 100 ? "met" : "NOT met");
    if (dialogs.reports != 0) {
        std::fprintf(stderr, "%d files failed in the window run\n", dialogs.reports);
        return 1;
    }
    return 0;
}
