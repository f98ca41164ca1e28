#include "seed_lists.h"

#include "spreadsheet/numfmt/number_format.h"

#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemark::fuzz {

namespace fs = std::filesystem;

namespace {

// "\\" is a backslash and "\xHH" any byte; everything else stands for itself.
std::string unescape(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(std::string(line.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            out += line[i];
        }
    }
    return out;
}

// The lines of a seed list without its comment lines.
std::vector<std::string> readList(const fs::path& list) {
    std::ifstream in(list);
    if (!in) throw std::runtime_error("cannot read the seed list " + list.string());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with('#')) lines.push_back(unescape(line));
    }
    return lines;
}

void writeSeed(const fs::path& folder, const std::string& name, std::string_view bytes) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write the seed " + (folder / name).string());
}

std::string numberFormatInput(double value, std::uint8_t options, std::string_view code) {
    std::string input(sizeof value, '\0');
    std::memcpy(input.data(), &value, sizeof value);
    input += static_cast<char>(options);
    input += code;
    return input;
}

} // namespace

void writeNumberFormatSeeds(const fs::path& list, const fs::path& out) {
    fs::create_directories(out);
    int count = 0;
    for (const std::string& row : readList(list)) {
        const auto tab = row.find('\t');
        if (tab == std::string::npos) continue;
        const double value = std::stod(row.substr(0, tab));
        // Every third row under another locale, so that each one is seeded.
        const auto options = static_cast<std::uint8_t>(count % 3);
        writeSeed(out, "case-" + std::to_string(count++),
                  numberFormatInput(value, options, row.substr(tab + 1)));
    }
    for (int id = 0; id < 50; ++id) {
        const std::string code = numfmt::builtinFormatCode(id);
        if (code.empty()) continue;
        // A date with a time of day; the text after the NUL shows through '@' sections.
        std::string input = numberFormatInput(45292.75, id % 2 == 0 ? 0 : 4, code);
        input += '\0';
        input += "label";
        writeSeed(out, "builtin-" + std::to_string(id), input);
    }
}

void writeNumericTextSeeds(const fs::path& list, const fs::path& out) {
    fs::create_directories(out);
    int count = 0;
    for (const std::string& text : readList(list))
        writeSeed(out, "text-" + std::to_string(count++), text);
}

void writeTableSeeds(const fs::path& out) {
    fs::create_directories(out);
    const std::array<std::pair<const char*, std::string_view>, 13> tables = {{
        {"plain", "Part,Length (in),Width (in)\nShelf,36,11.25\nDoor,80,30\n"},
        {"quoted-crlf", "\"Name\",\"Value\"\r\n\"Frame, oak\",\"1,234.50\"\r\n"
                        "\"Say \"\"hi\"\"\",-7\r\n"},
        {"bom", "\xEF\xBB\xBFid,length\n1,12.5\n2,$3.50\n3,(4.25)\n"},
        {"semicolon-decimal-comma", "Name;Mass (lb)\nFlour;1,5\nSugar;2,25\nTotal;3,75\n"},
        {"tab", "a\tb\tc\n1\t2\t3\n4.5\t-6\t7e3\n"},
        {"latin1", "Temperature,\xB0"
                   "F\nPhoenix,106\nChicago,84\n"},
        {"no-final-break", "1|2|3\n4|5|6"},
        {"cr-only", "1,2\r3,4\r"},
        {"ragged", "1,,3\n,\n4\n\n5,6,7,8\n"},
        {"multiline-field", "\"two\nlines\",5\n6,7\n"},
        {"stray-after-quote", "\"ab\"cd,1\n\"\"\"\",2\n"},
        {"grouped-negatives", "\"(1,234.50)\",\"1,000\",12-\n$ 12.50,1.5E+3,-0\n"},
        {"unterminated-quote", "1,2\n\"open,3\n4"},
    }};
    for (const auto& [name, bytes] : tables)
        writeSeed(out, std::string(name) + ".csv", bytes);
}

} // namespace brindlemark::fuzz
