#pragma once
// Runs the real brindlemark-convert for the command-line tests, and the workbook they share.

#include "child_process.h"
#include "ooxml/workbook_builder.h"
#include "platform/path_text.h"
#include "spreadsheet/cell_reference.h"
#include "spreadsheet/numfmt/number_locale.h"
#include "spreadsheet/ooxml/ooxml_application.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace brindlemark::testing {

using spreadsheet::ooxml::testing::fileBytes;
using spreadsheet::ooxml::testing::TemporaryFolder;
using spreadsheet::ooxml::testing::WorkbookBuilder;

using RunResult = ProgramRun;

// One argument of the command line: a text, or a path given in UTF-8.
struct Argument {
    Argument(const char* text) : text(text) {}
    Argument(std::string text) : text(std::move(text)) {}
    Argument(const std::filesystem::path& path) : text(platform::utf8(path)) {}
    std::string text;
};

// Runs the converter with arguments and extra environment variables; wrapper (a command
// that changes the user, POSIX systems only) goes in front of it.
inline RunResult runConverter(const std::vector<Argument>& arguments, const TemporaryFolder&,
                              const std::vector<std::string>& wrapper = {},
                              const std::map<std::string, std::string>& environment = {}) {
    std::vector<std::string> words(wrapper.begin() + (wrapper.empty() ? 0 : 1), wrapper.end());
    if (!wrapper.empty()) words.push_back(BRINDLEMARK_CONVERT);
    for (const auto& argument : arguments)
        words.push_back(argument.text);
    const std::filesystem::path program = wrapper.empty()
                                              ? std::filesystem::path(BRINDLEMARK_CONVERT)
                                              : std::filesystem::path(wrapper.front());
    return runProgram(program, words, environment);
}

// The names of what a folder holds, in UTF-8.
inline std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(platform::utf8(entry.path().filename()));
    return names;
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
