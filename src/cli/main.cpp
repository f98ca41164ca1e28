// brindlemark-convert: the command-line converter over the same core as the window.

#include "cli/batch_conversion.h"
#include "cli/cli_options.h"
#include "conversion/conversion_table.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace brindlemark;
    const cli::ParsedCommandLine parsed = cli::parseCommandLine(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    const cli::CliOptions& options = *parsed.options;

    if (options.list) {
        const auto& table = conversion::conversionTable();
        for (std::size_t i = 0; i < table.size(); ++i)
            std::cout << i << '\t' << table[i].name << '\n';
        return 0;
    }
    const auto summary = cli::convertFiles(options, std::cout, std::cerr, isatty(STDERR_FILENO));
    return summary.failed == 0 ? 0 : 1;
}
