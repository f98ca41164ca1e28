/*
 * Tests how the warning about a running spreadsheet program is worded, and how the probe finds
 * such a program. On Linux the probe reads a /proc-style folder. FakeProcessTable lays out
 * numbered folders with comm and cmdline files under a temporary root for it to scan. The last
 * test starts a real process and scans the real process list.
 */
#include "app/run/running_spreadsheet_probe.h"
#include "app/run/running_spreadsheet_question.h"

#include <QProcess>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace brindlemark::app {
namespace {

TEST(RunningSpreadsheetQuestion, ExcelTextIsTheOriginalQuestion) {
    // The question joins its lines with a carriage return and ends with a blank line before the
    // final question.
    EXPECT_EQ(runningSpreadsheetQuestion({"Excel", "EXCEL.EXE"}, "Ctrl+Alt+Del > Task Manager"),
              "Excel may be open. It is recommended that you close Excel first.\r"
              "Use Ctrl+Alt+Del > Task Manager > EXCEL.EXE if necessary.\r\n\r\n"
              "Would you like to proceed anyway?");
}

TEST(RunningSpreadsheetQuestion, OtherApplicationsAndPlainLineBreaks) {
    const std::string question =
        runningSpreadsheetQuestion({"LibreOffice", "soffice.bin"}, "System Monitor");
    // withPlainLineBreaks turns both "\r" and "\r\n" into "\n".
    EXPECT_EQ(withPlainLineBreaks(question),
              "LibreOffice may be open. It is recommended that you close LibreOffice first.\n"
              "Use System Monitor > soffice.bin if necessary.\n\n"
              "Would you like to proceed anyway?");
#ifdef __linux__
    EXPECT_EQ(processManagerName(), "System Monitor");
#endif
}

#ifdef __linux__
// A process table laid out as /proc is, in a temporary folder.
class FakeProcessTable {
  public:
    FakeProcessTable() {
        // A random suffix keeps concurrent test runs from sharing a folder.
        root_ = fs::temp_directory_path() / ("bm-proc-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_);
    }
    ~FakeProcessTable() {
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::error_code error;
        fs::remove_all(root_, error);
    }
    void add(int pid, const std::string& comm, const std::vector<std::string>& arguments) {
        const fs::path folder = root_ / std::to_string(pid);
        fs::create_directories(folder);
        // comm ends with a newline, as in /proc.
        std::ofstream(folder / "comm") << comm << '\n';
        std::ofstream cmdline(folder / "cmdline", std::ios::binary);
        for (const auto& argument : arguments)
            cmdline << argument << '\0';
    }
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

TEST(RunningSpreadsheetProbe, FindsOfficeProcessesByNameOrProgram) {
    FakeProcessTable table;
    table.add(1, "systemd", {"/sbin/init"});
    table.add(50, "bash", {"bash"});
    // A non-numeric entry such as "self" does not count as a spreadsheet program.
    fs::create_directories(table.root() / "self");
    RunningSpreadsheetProbe probe(table.root());
    EXPECT_FALSE(probe.find());

    // The process name is oosplash, but its program path is soffice. It is still reported as
    // LibreOffice, with soffice.bin as the process to end.
    table.add(77, "oosplash", {"/usr/lib/libreoffice/program/soffice", "--calc", "book.xlsx"});
    EXPECT_EQ(probe.find(), (RunningSpreadsheet{"LibreOffice", "soffice.bin"}));
}

TEST(RunningSpreadsheetProbe, HeadlessConvertersAndLookalikesDoNotCount) {
    FakeProcessTable table;
    table.add(10, "soffice.bin",
              {"/usr/lib/libreoffice/program/soffice.bin", "--headless", "--convert-to", "csv"});
    table.add(11, "et", {"/usr/bin/et", "--version"});
    table.add(12, "gnumeric-helper", {"/usr/bin/gnumeric-helper"});
    // A fresh probe is built on each call, and the same root is read again after more entries are
    // added.
    EXPECT_FALSE(RunningSpreadsheetProbe(table.root()).find());

    table.add(13, "gnumeric", {"gnumeric", "prices.gnumeric"});
    EXPECT_EQ(RunningSpreadsheetProbe(table.root()).find(),
              (RunningSpreadsheet{"Gnumeric", "gnumeric"}));
}

TEST(RunningSpreadsheetProbe, MissingProcessListMeansNone) {
    EXPECT_FALSE(RunningSpreadsheetProbe("/nonexistent/proc").find());
}

TEST(RunningSpreadsheetProbe, SeesARealProcessOnThisMachine) {
    // A copy of sleep named like the spreadsheet program stands in for it.
    const fs::path folder =
        fs::temp_directory_path() / ("bm-probe-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const fs::path fake = folder / "gnumeric";
    fs::copy_file("/bin/sleep", fake);
    // owner_all includes execute, so the copy can be started.
    fs::permissions(fake, fs::perms::owner_all);

    // A spreadsheet program already running may be found first, so the exact match at the end is
    // checked only when none was found before the start.
    const bool alreadyRunning = RunningSpreadsheetProbe().find().has_value();
    QProcess process;
    process.start(QString::fromStdString(fake.string()), {"30"});
    ASSERT_TRUE(process.waitForStarted());
    std::optional<RunningSpreadsheet> found;
    // The new process may not appear at once, so the probe is tried up to 50 times, 20 ms apart:
    // about one second.
    for (int attempt = 0; attempt < 50 && !found; ++attempt) {
        found = RunningSpreadsheetProbe().find();
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The process is killed and the folder removed before the assertions, so a failing check
    // leaves nothing behind.
    process.kill();
    process.waitForFinished();
    fs::remove_all(folder);

    ASSERT_TRUE(found);
    if (!alreadyRunning) {
        EXPECT_EQ(*found, (RunningSpreadsheet{"Gnumeric", "gnumeric"}));
    }
}
#endif

} // namespace
} // namespace brindlemark::app
