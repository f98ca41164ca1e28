#include "cli/batch_conversion.h"

#include "cli/failure_line.h"
#include "cli/file_turns.h"
#include "cli/output_copy.h"
#include "conversion/file_conversion.h"
#include "platform/path_text.h"
#include "spreadsheet/numfmt/number_locale.h"
#include "spreadsheet/workbook_file.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

namespace brindlemark::cli {
namespace {

std::string shortestText(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

using enum FileResult;

struct FileReport {
    FileRecord record;
    std::string listing; // dry-run lines
    std::string message; // result or cause of failure
};

// The cause in a failure line, without the "path: " it opens with.
std::string causeOf(const std::filesystem::path& path, const std::string& line) {
    return line.substr(platform::utf8(path).size() + 2);
}

// The name a skipped cell is counted under in the report.
std::string skipName(const conversion::CellVisit& visit) {
    if (!visit.skipReason.empty()) return std::string(visit.skipReason);
    return visit.numeric ? std::string() : "not a number";
}

FileReport failedReport(const std::filesystem::path& path, const std::string& cause) {
    FileReport failed;
    failed.record.path = path;
    failed.message = failureLine(path, cause);
    failed.record.failure = causeOf(path, failed.message);
    return failed;
}

// Converts file; its lines and record name it as shownAs (the original, when file is the
// copy converted for --output-dir).
FileReport convertOne(spreadsheet::EngineSet& engines, const CliOptions& options,
                      const numfmt::NumberLocale& locale, const std::filesystem::path& file,
                      const std::filesystem::path& shownAs, bool backup) {
    const std::filesystem::path& path = shownAs;
    FileReport report;
    report.record.path = path;
    std::ostringstream listing;
    conversion::FileJob job;
    job.scope = options.scope;
    job.backup = backup;
    job.scan.position = options.position;
    job.scan.locale = locale;
    job.scan.dryRun = options.dryRun;
    if (options.dryRun || !options.report.empty()) {
        job.scan.observer = [&](const conversion::CellVisit& visit) {
            if (!visit.newValue) {
                if (auto name = skipName(visit); !name.empty()) ++report.record.skipped[name];
            }
            if (!options.dryRun || (options.changesOnly && !visit.newValue)) return;
            listing << platform::utf8(path) << '\t' << oneLine(visit.sheet.name()) << '\t'
                    << spreadsheet::formatCellAddress(visit.cell) << '\t' << oneLine(visit.text)
                    << '\t' << (visit.value ? shortestText(*visit.value) : "") << '\t'
                    << (visit.numeric ? "numeric" : "skip") << '\t'
                    << (visit.newValue ? shortestText(*visit.newValue) : "") << '\t'
                    << visit.skipReason << '\n';
        };
    }
    conversion::FileEvents events;
    events.chooseBlock = [&](spreadsheet::Workbook&) { return options.block; };
    const auto outcome = conversion::convertFile(
        [&](const std::filesystem::path& opened) { return engines.applicationFor(opened); }, file,
        job, events);
    report.record.warnings = outcome.warnings;
    report.listing = listing.str();
    if (outcome.failure) {
        report.record.failure = causeOf(file, failureLine(file, *outcome.failure));
        report.message = platform::utf8(path) + ": " + report.record.failure;
        return report;
    }
    auto& record = report.record;
    record.cells = static_cast<std::size_t>(outcome.scan.cellsConverted);
    record.result = record.cells > 0 && (options.dryRun || outcome.saved) ? Converted : Unchanged;
    const auto count = std::to_string(record.cells);
    if (record.result == Unchanged)
        report.message = platform::utf8(path) + ": nothing to convert, file left unchanged";
    else if (options.dryRun)
        report.message = platform::utf8(path) + ": " + count + " cells would be converted";
    else
        report.message = platform::utf8(path) + ": " + count + " cells converted";
    return report;
}

// --output-dir: the file is copied to a scratch folder, the copy converted there and, unless
// the conversion failed, put in its place below the output folder in one step, so a failed
// copy leaves nothing there. A file with nothing to convert is copied all the same.
FileReport convertIntoOutput(spreadsheet::EngineSet& engines, const CliOptions& options,
                             const numfmt::NumberLocale& locale, const std::filesystem::path& path,
                             const std::filesystem::path& target) {
    ensureNotTheInput(path, target);
    const spreadsheet::ScratchFolder scratch("output");
    const auto copy = scratch.path() / path.filename();
    makeWorkingCopy(path, copy);
    FileReport report = convertOne(engines, options, locale, copy, path, false);
    if (report.record.result == Failed) return report;
    placeOutput(copy, target);
    report.message += " (written to " + platform::utf8(target) + ")";
    return report;
}

} // namespace

BatchSummary convertFiles(const CliOptions& options, std::ostream& out, std::ostream& err,
                          bool showProgress) {
    const auto started = std::chrono::steady_clock::now();
    const numfmt::NumberLocale locale = numfmt::NumberLocale::fromEnvironment();
    const std::size_t total = options.files.size();
    std::atomic<std::size_t> next{0};
    std::mutex outputMutex;
    FileTurns turns;
    BatchSummary summary;
    // Reports wait here until every file given before them has been written out.
    std::vector<std::optional<FileReport>> finished(total);
    std::size_t written = 0;
    std::ostream& perFile = options.dryRun ? err : out;
    // A dry run writes nothing, so it converts nothing into the output folder either.
    const bool toOutput = !options.outputDir.empty() && !options.dryRun;

    const auto writeReport = [&](std::size_t index, const FileReport& report) {
        out << report.listing;
        for (const auto& warning : report.record.warnings)
            err << "brindlemark-convert: warning: " << platform::utf8(report.record.path) << ": "
                << oneLine(warning) << '\n';
        switch (report.record.result) {
        case Converted:
            ++summary.converted;
            perFile << report.message << '\n';
            break;
        case Unchanged:
            ++summary.unchanged;
            perFile << report.message << '\n';
            break;
        case Failed:
            ++summary.failed;
            err << report.message << '\n';
            break;
        }
        summary.cells += report.record.cells;
        summary.files.push_back(report.record);
    };

    const auto worker = [&] {
        // Each worker has its own engines: an office process is never shared between threads.
        spreadsheet::EngineSet engines(locale, options.engine);
        for (std::size_t index = next++; index < total; index = next++) {
            const auto& file = options.files[index];
            const auto& path = options.shownAs.empty() ? file : options.shownAs[index];
            // A job takes its turn on every path it writes: the file and its backup.
            FileReport report = [&] {
                try {
                    if (toOutput) {
                        const auto target =
                            outputPathFor(options.outputDir, options.relative[index]);
                        const auto turn = turns.wait({target});
                        return convertIntoOutput(engines, options, locale, file, target);
                    }
                    const auto turn = options.backup
                                          ? turns.wait({file, conversion::backupPathFor(file)})
                                          : turns.wait({file});
                    return convertOne(engines, options, locale, file, path, options.backup);
                } catch (const std::exception& error) {
                    return failedReport(path, error.what());
                } catch (...) {
                    return failedReport(path, "the conversion failed");
                }
            }();
            const std::lock_guard lock(outputMutex);
            finished[index] = std::move(report);
            if (showProgress) err << "\r\033[K";
            for (; written < total && finished[written]; ++written) {
                writeReport(written, *finished[written]);
                finished[written].reset();
            }
            out.flush();
            if (showProgress)
                err << '[' << written << '/' << total << "] "
                    << platform::utf8(options.files[index].filename()) << std::flush;
        }
    };

    const unsigned jobs = std::max(1u, std::min<unsigned>(options.jobs, total));
    if (jobs == 1) {
        worker();
    } else {
        std::vector<std::jthread> threads;
        for (unsigned i = 0; i < jobs; ++i)
            threads.emplace_back(worker);
    }
    if (showProgress) err << "\r\033[K";
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", elapsed.count());
    err << "brindlemark-convert: " << summary.converted
        << (options.dryRun ? " files would be converted, " : " files converted, ")
        << summary.unchanged << " unchanged, " << summary.failed << " failed; " << summary.cells
        << (options.dryRun ? " cells would be converted" : " cells converted") << " in " << seconds
        << " s\n"
        << std::flush;
    return summary;
}

} // namespace brindlemark::cli
