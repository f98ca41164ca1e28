// --report: the JSON written after a run, read back by a real JSON parser where there is one.

#include "cli/run_converter.h"

#include <fstream>
#include <gtest/gtest.h>

namespace brindlemark {
namespace {

using spreadsheet::ooxml::testing::fileBytes;
using spreadsheet::ooxml::testing::TemporaryFolder;
using spreadsheet::ooxml::testing::WorkbookBuilder;
using testing::runConverter;
using testing::RunResult;
using testing::writeLengths;

// Styles 0 General and 1 a year-only date format: a year shows as "2023", a number, yet
// must not be converted.
constexpr const char* kYearStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy"/></numFmts>)"
    R"(<fonts count="1"><font/></fonts><fills count="1"><fill/></fills>)"
    R"(<borders count="1"><border/></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(</cellXfs></styleSheet>)";

// Each file's line as the parser reads the report back: path name, outcome, cells, the
// skipped counts by reason, the number of warnings, the failure.
constexpr const char* kReadBack =
    "import json, os, sys\n"
    "for f in json.load(open(sys.argv[1], encoding='utf-8'))['files']:\n"
    "    print(os.path.basename(f['path']), f['outcome'], f['cellsConverted'],\n"
    "          sorted(f['cellsSkipped'].items()), len(f['warnings']), f['failure'])\n";

// Returns an empty string when /usr/bin/python3 is missing, which the caller takes as the sign to
// skip the parsed comparison; otherwise Python's json module loads the file, so a report that is
// not valid JSON fails the EXPECT on the exit code.
std::string readBack(const std::filesystem::path& report) {
    const std::filesystem::path python = "/usr/bin/python3";
    std::error_code error;
    if (!std::filesystem::exists(python, error)) return {};
    const auto run = testing::runProgram(python, {"-c", kReadBack, platform::utf8(report)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

TEST(ConvertReport, SaysPerFileItsOutcomeCellsSkipsAndFailureAsValidJson) {
    TemporaryFolder folder;
#ifdef _WIN32
    // Windows does not allow double quotes or backslashes in file names, so there the name carries
    // an apostrophe only.
    const auto lengths = folder / "Len'gths.xlsx";
#else
    const auto lengths = folder / "Len\"g\\ths.xlsx"; // a name JSON has to escape
#endif
    writeLengths(lengths);
    const auto years = folder / "Years.xlsx";
    // A1 has style 1, the year-only format, so its 45000 is skipped as a date; B1 is text and
    // skipped as not a number; nothing is converted, and the book is reported unchanged.
    WorkbookBuilder()
        .styles(kYearStyles)
        .sheet({"Years", R"(<row r="1"><c r="A1" s="1"><v>45000</v></c>)"
                         R"(<c r="B1" t="inlineStr"><is><t>words</t></is></c></row>)"})
        .writeTo(years);
    // This input cannot be opened; the run ends with exit code 1, yet the two other files are
    // still reported.
    const auto broken = folder / "Broken.xlsx";
    { std::ofstream(broken, std::ios::binary) << "not a workbook"; }
    const auto report = folder / "report.json";
    const RunResult run =
        runConverter({"--position", "0", "--report", report, lengths, years, broken}, folder);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string json = fileBytes(report);
    // These raw text checks pin the writer's key order and spacing; the Python read-back then
    // checks that the same content also parses.
    EXPECT_NE(json.find("\"outcome\": \"converted\", \"cellsConverted\": 5"), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"cellsSkipped\": {\"date or time format\": 1, \"not a number\": 1}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"outcome\": \"failed\""), std::string::npos) << json;
    const std::string parsed = readBack(report);
    // Skipped when Python is absent; the first name is printed from the parsed path, so the
    // escaped quote and backslash must decode back to the name on disk.
    if (!parsed.empty())
        EXPECT_EQ(parsed, platform::utf8(lengths.filename()) +
                              " converted 5 [('not a number', 2)] 0 None\n"
                              "Years.xlsx unchanged 0 [('date or time format', 1), "
                              "('not a number', 1)] 0 None\n"
                              "Broken.xlsx failed 0 [] 0 Cannot open the workbook: it is a "
                              "text file, not a .xlsx workbook.\n");
    // The file was converted for real: the report counts what was written.
    EXPECT_EQ(testing::cellNumber(lengths, 0, "A2"), 25.4);
}

TEST(ConvertReport, ADryRunIsReportedAsOneAndChangesNothing) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    writeLengths(book);
    const std::string before = fileBytes(book);
    const auto report = folder / "dry.json";
    // With --scope sheet the counts cover less than the whole book: 2 cells would be converted and
    // 2 skipped, where the full run above converts 5.
    const RunResult run = runConverter(
        {"--position", "0", "--scope", "sheet", "--dry-run", "--report", report, book}, folder);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fileBytes(book), before);
    const std::string json = fileBytes(report);
    // Even a dry run writes a complete entry: outcome "dry run", an empty warnings list and a null
    // failure.
    EXPECT_NE(json.find("\"outcome\": \"dry run\", \"cellsConverted\": 2, "
                        "\"cellsSkipped\": {\"not a number\": 2}, \"warnings\": [], "
                        "\"failure\": null}"),
              std::string::npos)
        << json;
}

TEST(ConvertReport, AReportThatCannotBeWrittenFailsTheRunAndSaysWhy) {
    TemporaryFolder folder;
    const auto book = folder / "Lengths.xlsx";
    writeLengths(book);
    // The folder "missing" is never created, so the report cannot be opened; the one workbook is a
    // good one, so exit code 1 comes from the report alone.
    const RunResult run = runConverter(
        {"--position", "0", "--report", folder / "missing" / "report.json", book}, folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the report was not written"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("report.json"), std::string::npos) << run.err;
}

} // namespace
} // namespace brindlemark
