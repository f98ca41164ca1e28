#include "cli/run_report.h"

#include "cli/json_text.h"
#include "platform/path_text.h"
#include "spreadsheet/workbook_file.h"

namespace brindlemark::cli {
namespace {

std::string outcomeName(FileResult result, bool dryRun) {
    if (result == FileResult::Failed) return "failed";
    if (dryRun) return "dry run";
    return result == FileResult::Converted ? "converted" : "unchanged";
}

std::string fileJson(const FileRecord& file, bool dryRun) {
    std::string json = "    {\"path\": " + jsonString(platform::utf8(file.path));
    json += ", \"outcome\": " + jsonString(outcomeName(file.result, dryRun));
    json += ", \"cellsConverted\": " + std::to_string(file.cells);
    json += ", \"cellsSkipped\": {";
    const char* separator = "";
    for (const auto& [reason, count] : file.skipped) {
        json += separator + jsonString(reason) + ": " + std::to_string(count);
        separator = ", ";
    }
    json += "}, \"warnings\": [";
    separator = "";
    for (const auto& warning : file.warnings) {
        json += separator + jsonString(warning);
        separator = ", ";
    }
    json += "], \"failure\": ";
    json += file.result == FileResult::Failed ? jsonString(file.failure) : "null";
    return json + "}";
}

} // namespace

std::string runReportJson(const BatchSummary& summary, bool dryRun) {
    std::string json = "{\"files\": [";
    const char* separator = "\n";
    for (const auto& file : summary.files) {
        json += separator + fileJson(file, dryRun);
        separator = ",\n";
    }
    return json + (summary.files.empty() ? "]}\n" : "\n]}\n");
}

void writeRunReport(const std::filesystem::path& path, const BatchSummary& summary, bool dryRun) {
    spreadsheet::writeFileAtomically(path, runReportJson(summary, dryRun));
}

} // namespace brindlemark::cli
