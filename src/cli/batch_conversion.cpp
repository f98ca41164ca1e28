#include "cli/batch_conversion.h"

#include "cli/file_turns.h"
#include "conversion/file_conversion.h"
#include "platform/path_text.h"
#include "spreadsheet/numfmt/number_locale.h"

#include <atomic>
#include <charconv>
#include <mutex>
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

// A displayed text may hold tabs or line breaks; keep each listing line one line.
std::string oneLine(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return line;
}

struct FileReport {
    bool ok = false;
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
            listing << platform::utf8(path) << '\t' << oneLine(visit.sheet.name()) << '\t'
                    << spreadsheet::formatCellAddress(visit.cell) << '\t' << oneLine(visit.text)
                    << '\t' << (visit.numeric ? "numeric" : "skip") << '\t'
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
        report.message = platform::utf8(path) + ": " + *outcome.failure;
        return report;
    }
    report.ok = true;
    const auto count = std::to_string(outcome.scan.cellsConverted);
    if (options.dryRun)
        report.message = platform::utf8(path) + ": " + count + " cells would be converted";
    else if (outcome.saved)
        report.message = platform::utf8(path) + ": " + count + " cells converted";
    else
        report.message = platform::utf8(path) + ": nothing to convert, file left unchanged";
    return report;
}

} // namespace

BatchSummary convertFiles(const CliOptions& options, std::ostream& out, std::ostream& err,
                          bool showProgress) {
    const numfmt::NumberLocale locale = numfmt::NumberLocale::fromEnvironment();
    const std::size_t total = options.files.size();
    std::atomic<std::size_t> next{0};
    std::mutex outputMutex;
    FileTurns turns;
    BatchSummary summary;

    const auto worker = [&] {
        // Each worker has its own engines: an office process is never shared between threads.
        spreadsheet::EngineSet engines(locale, options.engine);
        for (std::size_t index = next++; index < total; index = next++) {
            const auto& path = options.files[index];
            // A job takes its turn on every path it writes: the file and its backup.
            const FileReport report = [&] {
                try {
                    const auto turn = options.backup
                                          ? turns.wait({path, conversion::backupPathFor(path)})
                                          : turns.wait({path});
                    return convertOne(engines, options, locale, path);
                } catch (const std::exception& error) {
                    return FileReport{false, {}, platform::utf8(path) + ": " + error.what(), {}};
                } catch (...) {
                    return FileReport{
                        false, {}, platform::utf8(path) + ": the conversion failed", {}};
                }
            }();
            const std::lock_guard lock(outputMutex);
            if (showProgress) err << "\r\033[K";
            out << report.listing;
            for (const auto& warning : report.warnings)
                err << "brindlemark-convert: warning: " << platform::utf8(options.files[index])
                    << ": " << warning << '\n';
            if (report.ok) {
                ++summary.converted;
                out << report.message << '\n';
            } else {
                ++summary.failed;
                err << "brindlemark-convert: " << report.message << '\n';
            }
            out.flush();
            if (showProgress)
                err << '[' << summary.converted + summary.failed << '/' << total << "] "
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
    if (showProgress) err << "\r\033[K" << std::flush;
    return summary;
}

} // namespace brindlemark::cli
