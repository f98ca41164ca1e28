#pragma once
// Runs the real brindlemark-convert for the command-line tests, and the workbook they share.

#include "ooxml/workbook_builder.h"
#include "spreadsheet/cell_reference.h"
#include "spreadsheet/numfmt/number_locale.h"
#include "spreadsheet/ooxml/ooxml_application.h"

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace brindlemark::testing {

using spreadsheet::ooxml::testing::fileBytes;
using spreadsheet::ooxml::testing::TemporaryFolder;
using spreadsheet::ooxml::testing::WorkbookBuilder;

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string quoted(const std::string& argument) {
    std::string result = "'";
    for (char c : argument)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Runs the converter with arguments; wrapper (e.g. a command that changes the user) goes in
// front of it.
inline RunResult runConverter(const std::vector<std::string>& arguments,
                              const TemporaryFolder& folder,
                              const std::vector<std::string>& wrapper = {}) {
    std::string command;
    for (const auto& word : wrapper)
        command += quoted(word) + " ";
    command += quoted(BRINDLEMARK_CONVERT);
    for (const auto& argument : arguments)
        command += " " + quoted(argument);
    const auto errPath = folder / "stderr.txt";
    command += " 2>" + quoted(errPath.string());
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        result.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = fileBytes(errPath);
    return result;
}

// Sheet "Lengths": A1 text, A2 10, B2 2.6 shown with one decimal, C2 25% ; sheet "My Sheet": B2 1.
inline void writeLengths(const std::filesystem::path& path) {
    WorkbookBuilder()
        .sheet({"Lengths", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Inches</t></is></c></row>)"
                           R"(<row r="2"><c r="A2"><v>10</v></c><c r="B2" s="4"><v>2.65</v></c>)"
                           R"(<c r="C2" s="1"><v>0.25</v></c></row>)"})
        .sheet({"My Sheet", R"(<row r="2"><c r="B2"><v>1</v></c><c r="C2"><v>2</v></c></row>)"
                            R"(<row r="5"><c r="B5"><v>3</v></c></row>)"})
        .writeTo(path);
}

inline double cellNumber(const std::filesystem::path& path, std::size_t sheet, const char* cell) {
    auto application = spreadsheet::ooxml::makeOoxmlApplication(numfmt::NumberLocale::usEnglish());
    auto& workbook = application->open(path);
    const auto value = workbook.worksheet(sheet).value(*spreadsheet::parseCellAddress(cell));
    application->quit();
    return value.number;
}

} // namespace brindlemark::testing
