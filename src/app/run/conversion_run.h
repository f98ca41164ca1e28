#pragma once
// What "Start Converting" does with one listed workbook, without any window: the shared
// per-file conversion (conversion::convertFile), with its steps mapped to the handler's
// numbered statements. A failed step is reported with its statement's number, so the user
// sees the failure once and the run goes on with the next file. The callbacks may be called
// from the thread the run works on; the window makes them reach its own thread.

#include "app/blockpicker/picked_block.h"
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
    conversion::ScanOptions options; // conversion position, number locale, cancel flag
};

// How one file of the run ended.
struct FileRunResult {
    bool opened = false;    // the application opened the workbook
    bool scanned = false;   // the scan of the scope ran to its end (no scope counts as done)
    bool saved = false;     // the file on disk was rewritten
    bool cancelled = false; // the run was cancelled before or during this file
    std::vector<std::string> warnings; // what the engine could not do, though the file went on
};

// What a whole run did, for its closing box.
struct RunTally {
    int files = 0;
    int converted = 0; // saved with new values
    bool cancelled = false;
    QString warnings; // per file, for one box before the closing one
};

// "Done." for a run that went through the list; after a cancel, how many files were
// converted and how many were left as they were.
QString closingText(const RunTally& tally);

class ConversionRun {
  public:
    // Asks the user for the block to convert in a workbook; nothing when the user cancels.
    using BlockChooser = std::function<std::optional<PickedBlock>(spreadsheet::Workbook&)>;
    // Shows the report of a failed statement.
    using Report = std::function<void(int number, const QString& description)>;
    // A statement that sets the hourglass pointer.
    using Hourglass = std::function<void(int number)>;

    ConversionRun(conversion::ApplicationFactory newApplication, RunChoices choices,
                  BlockChooser chooseBlock, Report report, Hourglass hourglass);

    // The statements 112 to 144 for the workbook at path, as the list shows it.
    FileRunResult convertFile(const QString& path);

  private:
    void starting(conversion::FileStep step);
    int statementOf(conversion::FileStep step) const;

    conversion::ApplicationFactory newApplication_;
    RunChoices choices_;
    BlockChooser chooseBlock_;
    Report report_;
    Hourglass hourglass_;
};

// A list entry as a file-system path (the list holds UTF-16 text).
std::filesystem::path toFileSystemPath(const QString& path);

} // namespace brindlemark::app
