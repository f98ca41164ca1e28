#pragma once
// Runs a program of the build the way a user would, for tests of whole programs: arguments
// in UTF-8, extra environment variables, standard output and error captured whole.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace brindlemark::testing {

struct ProgramRun {
    int exitCode = -1;           // -1 when the program did not end by itself (a signal)
    unsigned long processId = 0; // of a process that has ended since
    std::string out;             // line ends as "\n" on every system
    std::string err;
};

// Waits for the program to end. environment adds to (or replaces in) this process's
// environment. Throws std::runtime_error when the program cannot be started.
ProgramRun runProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment = {});

} // namespace brindlemark::testing
