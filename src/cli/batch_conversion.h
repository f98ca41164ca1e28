#pragma once
// Converts a list of files, several at a time when asked, and reports each one.

#include "cli/cli_options.h"

#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace brindlemark::cli {

enum class FileResult { Converted, Unchanged, Failed };

// What became of one file, for --report.
struct FileRecord {
    std::filesystem::path path;
    FileResult result = FileResult::Failed;
    std::size_t cells = 0; // converted (or that would be, in a dry run)
    // Cells left alone, counted by why: the scan's reason, or "not a number".
    std::map<std::string, std::size_t> skipped;
    std::vector<std::string> warnings;
    std::string failure; // the cause, when the file failed
};

struct BatchSummary {
    std::size_t converted = 0; // saved with converted cells (or would be, in a dry run)
    std::size_t unchanged = 0; // nothing in scope to convert
    std::size_t failed = 0;
    std::size_t cells = 0;         // cells converted over all files
    std::vector<FileRecord> files; // each file's record, in the order given
};

// Dry-run lines and per-file results go to `out`, failures, progress and the closing summary
// to `err`; a dry run keeps `out` for its listing and writes its per-file lines to `err`.
// Each file's lines are written whole and in the order the files were given, whatever
// order parallel jobs finish them in. Progress is drawn only when `showProgress` (stderr is
// a terminal).
BatchSummary convertFiles(const CliOptions& options, std::ostream& out, std::ostream& err,
                          bool showProgress);

} // namespace brindlemark::cli
