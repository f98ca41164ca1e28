#pragma once
// The command line of brindlemark-convert.

#include "conversion/file_conversion.h"
#include "spreadsheet/engine_set.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brindlemark::cli {

struct CliOptions {
    std::vector<std::filesystem::path> files; // as given: workbooks and folders
    bool recursive = false;                   // walk the subfolders of folders given
    std::vector<std::string> patterns;        // which files of a folder (wildcards)
    int position = -1;
    conversion::Scope scope = conversion::Scope::Workbook;
    std::optional<spreadsheet::SheetRangeReference> block;
    spreadsheet::EngineChoice engine = spreadsheet::EngineChoice::Auto;
    bool list = false;
    bool dryRun = false;
    bool changesOnly = false; // a dry run lists only the cells it would change
    bool backup = false;
    unsigned jobs = 1;
    // --output-dir: converted copies go there, at each file's path relative to what was
    // walked (`relative`, one per file), and the originals stay as they are.
    std::filesystem::path outputDir;
    std::vector<std::filesystem::path> relative;
    // How the lines name each file when not by its path (standard input is "-").
    std::vector<std::filesystem::path> shownAs;
    std::filesystem::path report; // --report: where to write each file's outcome as JSON
};

// Either options to run with, or the exit code to leave with (after --help, --version or a
// usage error, whose message has been printed already).
// The exit codes: every file converted; some file failed; the command line was wrong.
inline constexpr int kAllConverted = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kUsageError = 2;

struct ParsedCommandLine {
    std::optional<CliOptions> options;
    int exitCode = 0;
};

ParsedCommandLine parseCommandLine(int argc, char** argv);

} // namespace brindlemark::cli
