#pragma once
// Converts a list of files, several at a time when asked, and reports each one.

#include "cli/cli_options.h"

#include <iosfwd>

namespace brindlemark::cli {

struct BatchSummary {
    std::size_t converted = 0;
    std::size_t failed = 0;
};

// Dry-run lines and per-file results go to `out`, failures and progress to `err`.
// Progress is drawn only when `showProgress` (stderr is a terminal).
BatchSummary convertFiles(const CliOptions& options, std::ostream& out, std::ostream& err,
                          bool showProgress);

} // namespace brindlemark::cli
