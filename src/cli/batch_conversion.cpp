#include "cli/batch_conversion.h"

#include "cli/failure_line.h"
#include "cli/file_turns.h"
#include "conversion/file_conversion.h"
#include "platform/path_text.h"
#include "spreadsheet/numfmt/number_locale.h"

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

enum class Result { Converted, Unchanged, Failed };

struct FileReport {
    Result result = Result::Failed;
    std::size_t cells = 0;
    std::string listing; // dry-run lines
    std::string message; // result or cause of failure
    std::vector<std::string> warnings;
};

FileReport convertOne(spreadsheet::EngineSet& engines, const CliOptions& options,
                      const numfmt::NumberLocale& locale, const std::filesystem::path& path) {
    FileReport report;
    std::ostringstream listing;
    conversion::FileJob job;
    job.scope = options.scope;
    job.backup = options.backup;
    job.scan.position = options.position;
    job.scan.locale = locale;
    job.scan.dryRun = options.dryRun;
    if (options.dryRun) {
        job.scan.observer = [&](const conversion::CellVisit& visit) {
            if (options.changesOnly && !visit.newValue) return;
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
        [&](const std::filesystem::path& file) { return engines.applicationFor(file); }, path, job,
        events);
    report.warnings = outcome.warnings;
    report.listing = listing.str();
    if (outcome.failure) {
        report.message = failureLine(path, *outcome.failure);
        return report;
    }
    report.cells = outcome.scan.cellsConverted;
    report.result = report.cells > 0 && (options.dryRun || outcome.saved) ? Result::Converted
                                                                          : Result::Unchanged;
    const auto count = std::to_string(report.cells);
    if (report.result == Result::Unchanged)
        report.message = platform::utf8(path) + ": nothing to convert, file left unchanged";
    else if (options.dryRun)
        report.message = platform::utf8(path) + ": " + count + " cells would be converted";
    else
        report.message = platform::utf8(path) + ": " + count + " cells converted";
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

    const auto writeReport = [&](std::size_t index, const FileReport& report) {
        out << report.listing;
        for (const auto& warning : report.warnings)
            err << "brindlemark-convert: warning: " << platform::utf8(options.files[index]) << ": "
                << oneLine(warning) << '\n';
        switch (report.result) {
        case Result::Converted:
            ++summary.converted;
            perFile << report.message << '\n';
            break;
        case Result::Unchanged:
            ++summary.unchanged;
            perFile << report.message << '\n';
            break;
        case Result::Failed:
            ++summary.failed;
            err << report.message << '\n';
            break;
        }
        summary.cells += report.cells;
    };

    const auto worker = [&] {
        // Each worker has its own engines: an office process is never shared between threads.
        spreadsheet::EngineSet engines(locale, options.engine);
        for (std::size_t index = next++; index < total; index = next++) {
            const auto& path = options.files[index];
            // A job takes its turn on every path it writes: the file and its backup.
            FileReport report = [&] {
                try {
                    const auto turn = options.backup
                                          ? turns.wait({path, conversion::backupPathFor(path)})
                                          : turns.wait({path});
                    return convertOne(engines, options, locale, path);
                } catch (const std::exception& error) {
                    FileReport failed;
                    failed.message = failureLine(path, error.what());
                    return failed;
                } catch (...) {
                    FileReport failed;
                    failed.message = failureLine(path, "the conversion failed");
                    return failed;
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
