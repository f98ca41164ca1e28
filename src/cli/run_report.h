#pragma once
// --report: what became of each file of a run, written as one JSON document.

#include "cli/batch_conversion.h"

#include <filesystem>
#include <string>

namespace brindlemark::cli {

// {"files": [{"path", "outcome" (converted, unchanged, failed or dry run), "cellsConverted",
// "cellsSkipped": {reason: count}, "warnings": [...], "failure" (or null)}, ...]}
std::string runReportJson(const BatchSummary& summary, bool dryRun);

// Writes the report in one step (a temporary file renamed over the target), so a reader
// never sees half of one. Throws AutomationError naming the file and the cause.
void writeRunReport(const std::filesystem::path& path, const BatchSummary& summary, bool dryRun);

} // namespace brindlemark::cli
