/*
 * The POSIX side of the console interface. Arguments pass through as they are, since they are
 * already bytes. Standard input and output move as raw bytes through stdio, and failures become
 * SystemError.
 */
#include "platform/command_line.h"
#include "platform/system_error.h"

#include <cstdio>
#include <unistd.h>

namespace brindlemark::platform {

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    return {argv, argv + argc};
}

bool standardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) != 0;
}

// Terminals here take the bytes as they come.
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

std::string readStandardInput() {
    std::string bytes;
    char buffer[65536];
    // Reads in 64 KiB blocks until fread returns zero, which it does both at end of file and on an
    // error; ferror then tells the two apart.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        bytes.append(buffer, n);
    if (std::ferror(stdin)) throw SystemError("standard input could not be read");
    return bytes;
}

void writeStandardOutput(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0)
        throw SystemError("standard output could not be written");
}

} // namespace brindlemark::platform
