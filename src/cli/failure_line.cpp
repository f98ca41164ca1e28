#include "cli/failure_line.h"

#include "platform/path_text.h"
#include "spreadsheet/name_text.h"

namespace brindlemark::cli {
namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// "(cell Sheet!B2)" added to a cause that already names B2 on Sheet says the cell twice.
void dropRepeatedCell(std::string& text) {
    const auto open = text.find(" (cell ");
    if (open == std::string::npos) return;
    const auto close = text.find(')', open);
    if (close == std::string::npos) return;
    const std::string cell = text.substr(open + 7, close - open - 7);
    const auto bang = cell.rfind('!');
    const std::string address = bang == std::string::npos ? cell : cell.substr(bang + 1);
    const std::string sheet = bang == std::string::npos ? "" : cell.substr(0, bang);
    const std::string before = text.substr(0, open);
    if (before.find("cell " + address) != std::string::npos &&
        before.find(sheet) != std::string::npos)
        text.erase(open, close + 1 - open);
}

} // namespace

std::string oneLine(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return line;
}

std::string failureLine(const std::filesystem::path& path, const std::string& cause) {
    const std::string name = platform::utf8(path);
    const std::string quotedName = spreadsheet::quoted(path);
    std::string text = oneLine(cause);
    // A cause that opens with the file's name: the line's own "path: " says it.
    for (const auto& opening : {quotedName + ": ", name + ": ", quotedName + " ", name + " "})
        if (startsWith(text, opening)) {
            text = "the workbook " + text.substr(opening.size());
            break;
        }
    replaceAll(text, quotedName, "the workbook");
    replaceAll(text, name, "the workbook");
    replaceAll(text, "The workbook was not saved", "It was not saved");
    dropRepeatedCell(text);
    return name + ": " + text;
}

} // namespace brindlemark::cli
