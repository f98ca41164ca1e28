/*
 * Scans the process table for a spreadsheet program the current user runs. Each entry whose name
 * is all digits and whose owner is this user is identified from its comm file and the first
 * argument of its cmdline, matched against a fixed list of program names. A match started with
 * --headless or -headless yields nothing for that process, and the scan moves on to the next one.
 * The first process identified wins, and any error ends the scan with no result.
 */
#include "platform/running_spreadsheets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace brindlemark::platform {

namespace {

struct KnownApplication {
    std::string_view executable; // process name or program file name
    std::string_view name;
    std::string_view process;
};

// Entries are tried in order and the first match decides; the LibreOffice launcher names all
// report soffice.bin as the process to end.
constexpr std::array kKnownApplications{
    KnownApplication{"soffice.bin", "LibreOffice", "soffice.bin"},
    KnownApplication{"soffice", "LibreOffice", "soffice.bin"},
    KnownApplication{"localc", "LibreOffice", "soffice.bin"},
    KnownApplication{"libreoffice", "LibreOffice", "soffice.bin"},
    KnownApplication{"gnumeric", "Gnumeric", "gnumeric"},
    KnownApplication{"calligrasheets", "Calligra Sheets", "calligrasheets"},
    KnownApplication{"DesktopEditors", "ONLYOFFICE", "DesktopEditors"},
    KnownApplication{"wps-et", "WPS Spreadsheets", "et"},
};

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// cmdline holds each argument followed by a NUL, so "soffice\0--calc\0" gives {"soffice",
// "--calc"}; a last argument without a NUL is kept too.
std::vector<std::string> splitArguments(const std::string& cmdline) {
    std::vector<std::string> arguments;
    std::string current;
    for (char c : cmdline) {
        if (c == '\0') {
            arguments.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) arguments.push_back(std::move(current));
    return arguments;
}

std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool isHeadless(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments)
        if (argument == "--headless" || argument == "-headless") return true;
    return false;
}

// True for "1234", false for "self" or an empty name.
bool isProcessFolder(const std::filesystem::path& folder) {
    const std::string name = folder.filename().string();
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Compares the folder owner's uid with this process's real uid; a failed stat counts as not owned.
bool ownedByCurrentUser(const std::filesystem::path& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && info.st_uid == ::getuid();
}

std::optional<SpreadsheetProgram> identify(const std::filesystem::path& folder) {
    std::string comm = readWhole(folder / "comm");
    // comm ends in a newline, which would spoil the comparisons below.
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0'))
        comm.pop_back();
    const auto arguments = splitArguments(readWhole(folder / "cmdline"));
    const std::string program = arguments.empty() ? std::string{} : baseName(arguments.front());
    const bool fromWpsOffice =
        !arguments.empty() && arguments.front().find("wps-office") != std::string::npos;

    for (const auto& known : kKnownApplications) {
        // The WPS entry matches only a process named et whose first argument lies under a
        // wps-office path, not any program called et.
        const bool matches = known.executable == "wps-et"
                                 ? fromWpsOffice && (comm == "et" || program == "et")
                                 : comm == known.executable || program == known.executable;
        if (!matches) continue;
        // A headless match ends this process's check at once, without trying later entries.
        if (isHeadless(arguments)) return std::nullopt;
        return SpreadsheetProgram{std::string(known.name), std::string(known.process)};
    }
    return std::nullopt;
}

} // namespace

std::optional<SpreadsheetProgram>
findRunningSpreadsheet(const std::filesystem::path& processTable) noexcept {
    try {
        std::error_code error;
        // Errors come back through error instead of exceptions; a folder that cannot be opened, or
        // a failed step, ends the loop.
        for (std::filesystem::directory_iterator it(processTable, error), end; !error && it != end;
             it.increment(error)) {
            // Processes come and go while they are listed; one that vanished is simply skipped.
            if (!isProcessFolder(it->path()) || !ownedByCurrentUser(it->path())) continue;
            if (auto found = identify(it->path())) return found;
        }
    } catch (...) {
        // A probe that cannot finish means nothing was found.
    }
    return std::nullopt;
}

std::string processManagerName() {
#ifdef __APPLE__
    return "Activity Monitor";
#else
    return "System Monitor";
#endif
}

} // namespace brindlemark::platform
