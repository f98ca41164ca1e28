#pragma once
// "-" as the only file: one workbook read from standard input, converted in a scratch
// folder and written to standard output, for pipelines.

#include "cli/batch_conversion.h"
#include "cli/cli_options.h"

namespace brindlemark::cli {

// Whether the command line asks for standard input ("-" as its file).
bool readsStandardInput(const CliOptions& options);

// Converts the workbook on standard input and writes the converted bytes to standard
// output (nothing when it failed, or in a dry run). Every line of the run, a dry run's
// listing included, goes to `err`, so standard output holds the workbook only.
BatchSummary convertStandardStreams(CliOptions options, std::ostream& err, bool showProgress);

} // namespace brindlemark::cli
