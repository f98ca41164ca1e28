/*
 * The Windows side of the console interface. Arguments are taken again from the wide command line
 * and converted to UTF-8. Standard error counts as a terminal only when it is a console. The
 * standard streams are switched to binary mode before bytes pass through them.
 */
#include "platform/command_line.h"
#include "platform/system_error.h"
#include "platform/windows_text.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace brindlemark::platform {

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    int count = 0;
    // The count must equal argc so that entry i here is the same argument as argv[i]; the whole
    // array is one block freed with LocalFree.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) {
        // Not expected; the ANSI arguments are still better than none.
        if (wide != nullptr) LocalFree(wide);
        return {argv, argv + argc};
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

bool standardErrorIsTerminal() {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so standard error redirected to a file or
    // pipe counts as no terminal.
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

Utf8Console::Utf8Console() : previousCodePage_(GetConsoleOutputCP()) {
    // GetConsoleOutputCP gives 0 when the process has no console; then nothing is set here and
    // nothing is restored later.
    if (previousCodePage_ != 0) SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
    if (previousCodePage_ != 0) SetConsoleOutputCP(previousCodePage_);
}

std::string readStandardInput() {
    _setmode(_fileno(stdin), _O_BINARY);
    std::string bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        bytes.append(buffer, n);
    if (std::ferror(stdin)) throw SystemError("standard input could not be read");
    return bytes;
}

void writeStandardOutput(std::string_view bytes) {
    // Output stdio already holds is flushed under the old mode, so that it is not written under
    // the new one.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0)
        throw SystemError("standard output could not be written");
}

} // namespace brindlemark::platform
