/*
 * Starts a program with CreateProcessW on Windows. It builds a command line that the C runtime
 * splits back into the given arguments, an environment block with the extras set, and inheritable
 * handles to two files in a fresh temporary folder for standard output and error. After waiting
 * for the child, it takes the exit code and process number, reads both files with "\r\n" reduced
 * to "\n", and removes the folder.
 */
#include "child_process.h"
#include "child_process_common.h"
#include "platform/path_text.h"
#include "platform/unique_names.h"

#include <stdexcept>
#include <windows.h>

namespace brindlemark::testing {

namespace {

// Converts UTF-8 into the wide text that Windows calls take, using the path conversion of the
// platform layer.
std::wstring wide(const std::string& text) {
    return platform::pathFromUtf8(text).native();
}

// One argument as the C runtime splits command lines: quoted when it has blanks or quotes,
// backslashes doubled only in front of a quote.
std::wstring quotedArgument(const std::wstring& argument) {
    // An empty argument is quoted as well; left bare, it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known: before a quote they are
        // doubled and one more escapes the quote, so a\"b becomes "a\\\"b", while elsewhere they
        // stay as they are.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// This process's environment with the extra variables set, as CreateProcessW takes it:
// "NAME=value" entries, each ended by a zero, and one more zero at the end.
std::wstring environmentBlock(const std::map<std::string, std::string>& extra) {
    std::wstring block;
    wchar_t* current = GetEnvironmentStringsW();
    for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        // Searching from index 1 skips the leading '=' of the per-drive entries, so their name is
        // "=C:" rather than empty.
        const std::size_t equals = text.find(L'=', 1); // "=C:=C:\" entries start with '='
        bool replaced = false;
        for (const auto& [name, value] : extra)
            replaced =
                replaced || _wcsicmp(text.substr(0, equals).c_str(), wide(name).c_str()) == 0;
        if (!replaced) block += text + L'\0';
    }
    FreeEnvironmentStringsW(current);
    for (const auto& [name, value] : extra)
        block += wide(name) + L'=' + wide(value) + L'\0';
    // The extra zero after the last entry's own zero ends the block.
    return block + L'\0';
}

// Closes a Windows handle when it goes out of scope.
class Handle {
  public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~Handle() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

// The handle is inheritable so the child can write to it, since CreateProcessW is called with
// inheritance on; CREATE_ALWAYS empties any earlier file of that name, and FILE_SHARE_READ lets
// the file be opened for reading while this handle is still open.
HANDLE inheritableFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

ProgramRun runProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment) {
    const auto scratch =
        platform::createUniqueFolder(std::filesystem::temp_directory_path(), "bm-run-");
    const auto outFile = scratch / "out", errFile = scratch / "err";
    PROCESS_INFORMATION process{};
    bool started = false;
    DWORD startError = 0;
    {
        // The child has its own copies of the output files; ours close before they are read.
        const Handle out(inheritableFile(outFile)), err(inheritableFile(errFile));

        std::wstring commandLine = quotedArgument(program.native());
        for (const auto& argument : arguments)
            commandLine += L" " + quotedArgument(wide(argument));
        std::wstring block = environmentBlock(environment);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out.get();
        startup.hStdError = err.get();
        started =
            CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process);
        // The error is read straight after the call, before the handles close at the end of the
        // block, so no later call can change it.
        startError = GetLastError();
    }
    if (!started) {
        std::filesystem::remove_all(scratch);
        throw std::runtime_error("cannot start " + platform::utf8(program) + ": Windows error " +
                                 std::to_string(startError));
    }
    // The child's process and thread handles pass to Handle only after a successful start, so both
    // close when the function returns or throws.
    const Handle thread(process.hThread), child(process.hProcess);
    WaitForSingleObject(child.get(), INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(child.get(), &exitCode);

    ProgramRun run;
    // The exit code is passed on as an int however the process ended, so a process ended by
    // TerminateProcess shows the code given to that call.
    run.exitCode = static_cast<int>(exitCode);
    run.processId = process.dwProcessId;
    run.out = detail::capturedText(outFile);
    run.err = detail::capturedText(errFile);
    std::filesystem::remove_all(scratch);
    return run;
}

} // namespace brindlemark::testing
