#include "cli/cli_options.h"

#include "conversion/conversion_table.h"
#include "platform/path_text.h"

#include <CLI/CLI.hpp>
#include <map>

namespace brindlemark::cli {
namespace {

// Checks the parts of the command line that depend on each other.
void checkCombination(CliOptions& options, const std::string& blockText) {
    if (options.list) return;
    if (options.position < 0)
        throw CLI::ValidationError("--conversion/--position", "a conversion is required");
    if (options.files.empty()) throw CLI::ValidationError("FILES", "no workbook given");
    if (options.scope == conversion::Scope::Block) {
        if (blockText.empty())
            throw CLI::ValidationError("--block", "--scope block needs --block REF");
        options.block = spreadsheet::parseSheetRangeReference(blockText);
        if (!options.block)
            throw CLI::ValidationError("--block", "not a cell range: " + blockText +
                                                      " (write B2:D9 or 'My Sheet'!B2:D9)");
    } else if (!blockText.empty()) {
        throw CLI::ValidationError("--block", "--block needs --scope block");
    }
}

} // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv) {
    CliOptions options;
    CLI::App app{"Converts measurement units in spreadsheet workbooks, in place.",
                 "brindlemark-convert"};
    app.set_version_flag("--version", std::string("brindlemark-convert ") + BRINDLEMARK_VERSION);
    // The same options everywhere: on Windows CLI11 would also take "/name" for an option,
    // and a path starting with a slash would be one.
    app.allow_windows_style_options(false);

    std::string conversionName;
    auto* byName = app.add_option("--conversion", conversionName,
                                  "Conversion by name, e.g. \"Inch To Centimeter\" (see --list)");
    auto* byPosition =
        app.add_option("--position", options.position, "Conversion by position 0-37 (see --list)")
            ->check(CLI::Range(0, conversion::kConversionCount - 1));
    byName->excludes(byPosition);

    const std::map<std::string, conversion::Scope> scopes{{"workbook", conversion::Scope::Workbook},
                                                          {"sheet", conversion::Scope::ActiveSheet},
                                                          {"block", conversion::Scope::Block}};
    app.add_option("--scope", options.scope,
                   "What to convert: workbook, sheet (the active one) "
                   "or block (default workbook)")
        ->transform(CLI::CheckedTransformer(scopes, CLI::ignore_case));
    std::string blockText;
    app.add_option("--block", blockText,
                   "The block for --scope block: B2:D9 on the active sheet or 'My Sheet'!B2:D9");

    const std::map<std::string, spreadsheet::EngineChoice> engines{
        {"auto", spreadsheet::EngineChoice::Auto},
        {"builtin", spreadsheet::EngineChoice::BuiltIn},
        {"libreoffice", spreadsheet::EngineChoice::LibreOffice}};
    app.add_option("--engine", options.engine,
                   "Engine: auto (by the file's content), builtin or libreoffice")
        ->transform(CLI::CheckedTransformer(engines, CLI::ignore_case));

    app.add_flag("--list", options.list, "List the conversions with their positions and exit");
    app.add_flag("--dry-run", options.dryRun,
                 "Change nothing; print file, sheet, cell, displayed text, numeric/skip, "
                 "new value and why a cell is skipped (a date or time format, a formula "
                 "result that cannot be computed) for every non-empty cell in scope");
    app.add_flag("--backup", options.backup,
                 "Keep a copy of each file as name.bak.ext before saving it");
    app.add_option("--jobs", options.jobs, "Files converted in parallel (default 1)")
        ->check(CLI::Range(1u, 64u));
    // Arguments are UTF-8 (see main), which a path takes only through pathFromUtf8.
    std::vector<std::string> fileNames;
    app.add_option("files", fileNames, "Workbooks to convert");

    try {
        app.parse(argc, argv);
        for (const auto& name : fileNames)
            options.files.push_back(platform::pathFromUtf8(name));
        if (!conversionName.empty()) {
            options.position = conversion::conversionPosition(conversionName);
            if (options.position < 0)
                throw CLI::ValidationError("--conversion", "no conversion is named \"" +
                                                               conversionName + "\" (see --list)");
        }
        checkCombination(options, blockText);
    } catch (const CLI::ParseError& error) {
        return {std::nullopt, app.exit(error)};
    }
    return {std::move(options), 0};
}

} // namespace brindlemark::cli
