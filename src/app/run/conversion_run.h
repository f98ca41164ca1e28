#pragma once
// What "Start Converting" does with one listed workbook, without any window: open it in a new
// application object, scan the chosen scope, save it when the scan finished and changed
// something, and quit the application. Every statement goes through the handler's error
// report with its number, so a failure is shown once and the run goes on. Statements that
// need an object whose statement failed (the application, the workbook, the block) are
// skipped with their reports, and a workbook whose scan stopped part-way is never saved.

#include "app/blockpicker/picked_block.h"
#include "app/handler_steps.h"
#include "conversion/file_conversion.h"
#include "spreadsheet/automation.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindlemark::app {

// The user's choices for a whole run.
struct RunChoices {
    conversion::Scope scope = conversion::Scope::None;
    conversion::ScanOptions options; // conversion position and number locale
};

// How one file of the run ended.
struct FileRunResult {
    bool opened = false;  // the application opened the workbook
    bool scanned = false; // the scan of the scope ran to its end (no scope counts as done)
    bool saved = false;   // the file on disk was rewritten
    std::vector<std::string> warnings; // what the engine could not do, though the file went on
};

class ConversionRun {
  public:
    // A new application object able to open the workbook at the path (throws when none is).
    using ApplicationFactory =
        std::function<std::unique_ptr<spreadsheet::Application>(const std::filesystem::path&)>;
    // Asks the user for the block to convert in a workbook; nothing when the user cancels.
    using BlockChooser = std::function<std::optional<PickedBlock>(spreadsheet::Workbook&)>;

    ConversionRun(HandlerSteps& steps, ApplicationFactory newApplication, RunChoices choices,
                  BlockChooser chooseBlock, std::function<void()> showHourglass);

    // The statements 112 to 144 for the workbook at path, as the list shows it.
    FileRunResult convertFile(const QString& path);

  private:
    // 122 to 140: the scan of the chosen scope; false when it did not run to its end.
    bool scanScope(spreadsheet::Workbook& workbook, const QString& path);
    // One scan statement; a scan stopped part-way is reported with the file left unsaved.
    bool scanStep(int number, const QString& path, const std::function<void()>& scan);
    void hourglass(int number);

    HandlerSteps& steps_;
    ApplicationFactory newApplication_;
    RunChoices choices_;
    BlockChooser chooseBlock_;
    std::function<void()> showHourglass_;
};

// A list entry as a file-system path (the list holds UTF-16 text).
std::filesystem::path toFileSystemPath(const QString& path);

} // namespace brindlemark::app
