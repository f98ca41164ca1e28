#include "platform/command_line.h"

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

} // namespace brindlemark::platform
