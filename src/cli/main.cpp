// brindlemark-convert: the command-line converter over the same core as the window.

#include "cli/batch_conversion.h"
#include "cli/cli_options.h"
#include "cli/conversion_formula.h"
#include "cli/input_files.h"
#include "cli/run_report.h"
#include "cli/standard_streams.h"
#include "conversion/conversion_table.h"
#include "platform/command_line.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

// Writes the report when one was asked for and gives the exit code of the run.
int finish(const brindlemark::cli::CliOptions& options,
           const brindlemark::cli::BatchSummary& summary, bool inputsRead) {
    using namespace brindlemark;
    bool reportWritten = true;
    if (!options.report.empty()) {
        try {
            cli::writeRunReport(options.report, summary, options.dryRun);
        } catch (const std::exception& error) {
            std::cerr << "brindlemark-convert: the report was not written: " << error.what()
                      << '\n';
            reportWritten = false;
        }
    }
    return summary.failed == 0 && inputsRead && reportWritten ? cli::kAllConverted
                                                              : cli::kSomeFailed;
}

} // namespace

int main(int argc, char** argv) {
    using namespace brindlemark;
    const platform::Utf8Console console;
    // File names and sheet names in UTF-8 on every system.
    std::vector<std::string> arguments = platform::utf8Arguments(argc, argv);
    std::vector<char*> utf8Argv;
    for (auto& argument : arguments)
        utf8Argv.push_back(argument.data());
    utf8Argv.push_back(nullptr);
    const cli::ParsedCommandLine parsed =
        cli::parseCommandLine(static_cast<int>(arguments.size()), utf8Argv.data());
    if (!parsed.options) return parsed.exitCode;
    cli::CliOptions options = *parsed.options;

    if (options.list) {
        const auto& table = conversion::conversionTable();
        for (std::size_t i = 0; i < table.size(); ++i)
            std::cout << i << '\t' << table[i].name << '\t' << cli::conversionFormula(table[i])
                      << '\n';
        return cli::kAllConverted;
    }
    if (cli::readsStandardInput(options)) {
        try {
            const auto summary = cli::convertStandardStreams(options, std::cerr,
                                                             platform::standardErrorIsTerminal());
            return finish(options, summary, true);
        } catch (const std::exception& error) {
            std::cerr << "-: " << error.what() << '\n';
            return cli::kSomeFailed;
        }
    }
    // Folders become the files they hold; what is left out is said, and a folder that cannot
    // be read fails the run like a file.
    const cli::InputFiles inputs =
        cli::collectInputFiles(options.files, options.recursive, options.patterns);
    for (const auto& note : inputs.notes)
        std::cerr << "brindlemark-convert: " << note << '\n';
    for (const auto& failure : inputs.failures)
        std::cerr << failure << '\n';
    options.files = inputs.files;
    options.relative = inputs.relative;
    const auto summary =
        cli::convertFiles(options, std::cout, std::cerr, platform::standardErrorIsTerminal());
    return finish(options, summary, inputs.failures.empty());
}
