#pragma once
// Converts a list of files, several at a time when asked, and reports each one.

#include "cli/cli_options.h"

#include <iosfwd>

namespace brindlemark::cli {

struct BatchSummary {
    std::size_t converted = 0; // saved with converted cells (or would be, in a dry run)
    std::size_t unchanged = 0; // nothing in scope to convert
    std::size_t failed = 0;
    std::size_t cells = 0; // cells converted over all files
};

// Dry-run lines and per-file results go to `out`, failures, progress and the closing summary
// to `err`; a dry run keeps `out` for its listing and writes its per-file lines to `err`.
// Each file's lines are written whole and in the order the files were given, whatever
// order parallel jobs finish them in. Progress is drawn only when `showProgress` (stderr is
// a terminal).
BatchSummary convertFiles(const CliOptions& options, std::ostream& out, std::ostream& err,
                          bool showProgress);

} // namespace brindlemark::cli
