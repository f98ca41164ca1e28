#include "app/run/conversion_run.h"

#include "conversion/cell_scan.h"

#include <stdexcept>
#include <string>

namespace brindlemark::app {
namespace {

using conversion::Scope;
using spreadsheet::Application;
using spreadsheet::AutomationError;
using spreadsheet::Workbook;

std::string quoted(const QString& path) {
    return "\"" + path.toStdString() + "\"";
}

// Quits the file's application however the file ends, so nothing unsaved reaches the disk
// and no engine process is left behind; quitting after a save discards nothing.
class QuitWhenDone {
  public:
    explicit QuitWhenDone(std::unique_ptr<Application>& application) : application_(application) {}
    ~QuitWhenDone() {
        if (!application_) return;
        try {
            application_->quit();
        } catch (...) {
            // Quitting only discards the open workbook; the file on disk stays as it was.
        }
    }
    QuitWhenDone(const QuitWhenDone&) = delete;
    QuitWhenDone& operator=(const QuitWhenDone&) = delete;

  private:
    std::unique_ptr<Application>& application_;
};

} // namespace

std::filesystem::path toFileSystemPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

ConversionRun::ConversionRun(HandlerSteps& steps, ApplicationFactory newApplication,
                             RunChoices choices, BlockChooser chooseBlock,
                             std::function<void()> showHourglass)
    : steps_(steps), newApplication_(std::move(newApplication)), choices_(std::move(choices)),
      chooseBlock_(std::move(chooseBlock)), showHourglass_(std::move(showHourglass)) {}

void ConversionRun::hourglass(int number) {
    steps_.step(number, [this] {
        if (showHourglass_) showHourglass_();
    });
}

FileRunResult ConversionRun::convertFile(const QString& path) {
    FileRunResult result;
    std::unique_ptr<Application> application;
    const QuitWhenDone quit(application);

    hourglass(112);
    steps_.step(114, [&] {
        const std::filesystem::path file = toFileSystemPath(path);
        application = newApplication_(file);
        application->open(file);
        result.opened = true;
    });
    // Without the workbook nothing below has anything to work on: one report is enough.
    if (!result.opened) return result;

    hourglass(116);
    Workbook* workbook = nullptr;
    steps_.step(118, [&] {
        const std::size_t count = application->workbookCount();
        if (count == 0)
            throw AutomationError(quoted(path) + " was opened but no workbook is open.");
        workbook = &application->workbook(count - 1); // the one just opened
    });
    if (workbook != nullptr) {
        hourglass(120);
        result.scanned = scanScope(*workbook, path);
        // Half-converted or unconverted-by-choice workbooks stay as they are on disk.
        if (result.scanned)
            steps_.step(142, [&] { result.saved = conversion::saveIfModified(*workbook, false); });
        result.warnings = workbook->warnings();
    }
    steps_.step(144, [&] {
        workbook = nullptr;
        std::unique_ptr<Application> done = std::move(application);
        done->quit();
    });
    return result;
}

bool ConversionRun::scanScope(Workbook& workbook, const QString& path) {
    const conversion::ScanOptions& options = choices_.options;
    if (steps_.test(122, [&] { return choices_.scope == Scope::Workbook; }))
        return scanStep(124, path, [&] { conversion::ConvertWorkbook(workbook, options); });
    if (steps_.test(126, [&] { return choices_.scope == Scope::ActiveSheet; })) {
        hourglass(128);
        return scanStep(130, path, [&] { conversion::ConvertActiveSheet(workbook, options); });
    }
    if (steps_.test(132, [&] { return choices_.scope == Scope::Block; })) {
        hourglass(134);
        // The picker shows the workbook itself, so nothing needs to be made visible first.
        std::optional<PickedBlock> block;
        steps_.step(138, [&] {
            if (chooseBlock_) block = chooseBlock_(workbook);
            if (!block)
                throw AutomationError("No block of cells was chosen for " + quoted(path) +
                                      "; the workbook was left unchanged.");
            if (block->sheetIndex >= workbook.worksheetCount())
                throw AutomationError(quoted(path) + " has no sheet number " +
                                      std::to_string(block->sheetIndex + 1) + ".");
        });
        if (!block || block->sheetIndex >= workbook.worksheetCount()) return false;
        return scanStep(140, path, [&] {
            conversion::ConvertBlock(workbook, workbook.worksheet(block->sheetIndex), block->range,
                                     options);
        });
    }
    return true; // no scope chosen: nothing to scan, nothing changed
}

bool ConversionRun::scanStep(int number, const QString& path, const std::function<void()>& scan) {
    bool finished = false;
    steps_.step(number, [&] {
        try {
            scan();
        } catch (const std::exception& error) {
            // Cells before the failing one already hold new values in memory only.
            const std::string cause = error.what();
            const bool namesFile = cause.find(path.toStdString()) != std::string::npos;
            throw std::runtime_error(cause + ". " + (namesFile ? "The workbook" : quoted(path)) +
                                     " was not saved and is unchanged.");
        }
        finished = true;
    });
    return finished;
}

} // namespace brindlemark::app
