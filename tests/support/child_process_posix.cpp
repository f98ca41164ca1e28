/*
 * Starts a program with posix_spawnp, sending its standard output and error into two files in a
 * fresh temporary folder, waits for it, then reads both files back and removes the folder. The
 * child gets this process's environment with the extra variables merged in, and its arguments
 * follow the program path, which serves as argv[0].
 */
#include "child_process.h"
#include "child_process_common.h"
#include "platform/unique_names.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brindlemark::testing {

namespace {

// Keeps each inherited entry whose name (the text up to the first '=') is not among the extras,
// then appends every extra, so an extra replaces an inherited variable of the same name rather
// than adding a second one.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (!extra.contains(text.substr(0, text.find('=')))) merged.push_back(text);
    }
    for (const auto& [name, value] : extra)
        merged.push_back(name + "=" + value);
    return merged;
}

// The pointers point into the strings of texts, so texts must stay alive and unchanged until the
// spawn is done; the trailing null ends the array as argv and envp require.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ProgramRun runProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment) {
    const auto scratch =
        platform::createUniqueFolder(std::filesystem::temp_directory_path(), "bm-run-");
    const auto outFile = scratch / "out", errFile = scratch / "err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = mergedEnvironment(environment);
    std::vector<char*> argvPointers = pointersTo(argv), envpPointers = pointersTo(envp);
    pid_t child = 0;
    // posix_spawnp returns an error number instead of setting errno, which is why strerror is
    // given failed.
    const int failed = posix_spawnp(&child, program.c_str(), &actions, nullptr, argvPointers.data(),
                                    envpPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::filesystem::remove_all(scratch);
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(failed));
    }
    int status = 0;
    // Retries only when the wait is interrupted by a signal; any other failure leaves status at
    // zero.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ProgramRun run;
    // A child ended by a signal has no exit status and is reported as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.processId = static_cast<unsigned long>(child);
    run.out = detail::capturedText(outFile);
    run.err = detail::capturedText(errFile);
    std::filesystem::remove_all(scratch);
    return run;
}

} // namespace brindlemark::testing
