// The running-program check on Windows: an EXCEL.EXE among the processes is found; the
// process manager is the Task Manager.

#include "platform/running_spreadsheets.h"
#include "scratch.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace brindlemark::platform {
namespace {

namespace fs = std::filesystem;
using testing::Scratch;

// Runs a program until the object goes, then ends it.
class Running {
  public:
    explicit Running(const fs::path& program) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        std::wstring commandLine = L"\"" + program.native() + L"\"";
        started_ = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                  nullptr, nullptr, &startup, &process_) != 0;
    }
    ~Running() {
        if (!started_) return;
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, INFINITE);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    bool started() const { return started_; }

  private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// One test, so that no other test's EXCEL.EXE runs alongside.
TEST(RunningSpreadsheetsWindows, AnExcelProcessIsFoundAndOtherProgramsAreNot) {
    const Scratch scratch;
    const fs::path other = scratch.path() / "NOTEPAD2.EXE";
    const fs::path excel = scratch.path() / "EXCEL.EXE";
    fs::copy_file(BRINDLEMARK_WAITING_PROGRAM, other);
    fs::copy_file(BRINDLEMARK_WAITING_PROGRAM, excel);
    const Running notExcel(other);
    ASSERT_TRUE(notExcel.started());
    EXPECT_EQ(findRunningSpreadsheet({}), std::nullopt);

    std::optional<SpreadsheetProgram> found;
    {
        const Running running(excel);
        ASSERT_TRUE(running.started());
        found = findRunningSpreadsheet({});
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, "Excel");
    EXPECT_EQ(found->process, "EXCEL.EXE");
    EXPECT_EQ(processManagerName(), "Ctrl+Alt+Del > Task Manager");
}

} // namespace
} // namespace brindlemark::platform
