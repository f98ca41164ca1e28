#include "cli/batch_conversion.h"

#include "cli/file_turns.h"
#include "conversion/file_conversion.h"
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
    conversion::ScanOptions scan;
    scan.position = options.position;
    scan.locale = locale;
    scan.dryRun = options.dryRun;
    if (options.dryRun) {
        scan.observer = [&](const conversion::CellVisit& visit) {
            listing << path.string() << '\t' << oneLine(visit.sheet.name()) << '\t'
                    << spreadsheet::formatCellAddress(visit.cell) << '\t' << oneLine(visit.text)
                    << '\t' << (visit.numeric ? "numeric" : "skip") << '\t'
                    << (visit.newValue ? shortestText(*visit.newValue) : "") << '\t'
                    << visit.skipReason << '\n';
        };
    }
    try {
        auto application = engines.applicationFor(path);
        const auto outcome = conversion::convertFile(*application, path, options.scope,
                                                     options.block, scan, options.backup);
        report.ok = true;
        report.warnings = outcome.warnings;
        const auto count = std::to_string(outcome.scan.cellsConverted);
        if (options.dryRun)
            report.message = path.string() + ": " + count + " cells would be converted";
        else if (outcome.saved)
            report.message = path.string() + ": " + count + " cells converted";
        else
            report.message = path.string() + ": nothing to convert, file left unchanged";
    } catch (const std::exception& error) {
        report.message = path.string() + ": " + error.what();
    }
    report.listing = listing.str();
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
            const FileReport report = [&] {
                const auto turn = turns.wait(options.files[index]);
                return convertOne(engines, options, locale, options.files[index]);
            }();
            const std::lock_guard lock(outputMutex);
            if (showProgress) err << "\r\033[K";
            out << report.listing;
            for (const auto& warning : report.warnings)
                err << "brindlemark-convert: warning: " << options.files[index].string() << ": "
                    << warning << '\n';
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
                    << options.files[index].filename().string() << std::flush;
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
