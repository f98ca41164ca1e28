#include "file_checks.h"

#include "spreadsheet/automation.h"
#include "spreadsheet/workbook_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

namespace brindlemark::spreadsheet::ooxml {
namespace {

namespace fs = std::filesystem;

constexpr std::array<unsigned char, 8> kCompoundFileSignature{0xD0, 0xCF, 0x11, 0xE0,
                                                              0xA1, 0xB1, 0x1A, 0xE1};

bool startsWithCompoundSignature(std::ifstream& file) {
    std::array<char, 8> head{};
    file.read(head.data(), head.size());
    return file.gcount() == static_cast<std::streamsize>(head.size()) &&
           std::equal(head.begin(), head.end(), kCompoundFileSignature.begin(),
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

// An encrypted OOXML file is a compound file whose directory names the stream
// "EncryptedPackage" (in UTF-16LE); searching the bytes for that name is enough.
bool holdsEncryptedPackage(std::ifstream& file) {
    std::string name;
    for (char c : std::string_view("EncryptedPackage")) {
        name += c;
        name += '\0';
    }
    std::string window;
    std::array<char, 1 << 16> chunk{};
    while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
        window.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
        if (window.find(name) != std::string::npos) return true;
        window.erase(0, window.size() - std::min(window.size(), name.size()));
    }
    return false;
}

} // namespace

void checkWorkbookFile(const fs::path& workbook) {
    const std::string prefix = "Cannot open " + workbook.string() + ": ";
    std::error_code error;
    const auto status = fs::status(workbook, error);
    if (!fs::exists(status)) throw AutomationError(prefix + "the file does not exist");
    if (!fs::is_regular_file(status)) throw AutomationError(prefix + "it is not a file");
    std::ifstream file(workbook, std::ios::binary);
    if (!file) throw AutomationError(prefix + "the file cannot be read");
    if (startsWithCompoundSignature(file)) {
        if (holdsEncryptedPackage(file))
            throw AutomationError(prefix + "the workbook is password-protected");
        throw AutomationError(prefix + "it is an older binary Office file, not an Office Open "
                                       "XML workbook");
    }
    ensureNotLocked(workbook);
}

} // namespace brindlemark::spreadsheet::ooxml
