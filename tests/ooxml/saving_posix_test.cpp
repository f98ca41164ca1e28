// Saving the POSIX way: the replaced file keeps its permissions, and a save the file-size
// limit stops part-way leaves the original. (saving_windows_test.cpp: the same on Windows.)

#include "spreadsheet/ooxml/ooxml_application.h"
#include "workbook_builder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brindlemark::spreadsheet::ooxml {
namespace {

using testing::TemporaryFolder;
using testing::WorkbookBuilder;

TEST(OoxmlSaving, TheReplacedFileKeepsItsPermissions) {
    const TemporaryFolder folder;
    const auto path = folder / "book.xlsx";
    WorkbookBuilder().sheet({"Data", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}).writeTo(path);
    auto application = makeOoxmlApplication(numfmt::NumberLocale::usEnglish());
    Workbook& book = application->open(path);
    ::chmod(path.c_str(), 0640);
    book.worksheet(0).setValue({1, 1}, 2);
    book.save();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // No temporary file is left beside the workbook.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// A save that cannot be written (here: the file-size limit stops the temporary file) fails
// with an AutomationError and leaves the workbook and its folder exactly as they were.
TEST(OoxmlSaving, ASaveStoppedByTheFileSizeLimitLeavesTheOriginal) {
    const TemporaryFolder folder;
    const auto path = folder / "book.xlsx";
    std::string rows;
    for (int row = 1; row <= 2000; ++row)
        rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>" +
                std::to_string(row * 7919 % 10007) + "</v></c></row>";
    WorkbookBuilder builder;
    builder.sheet({"Data", rows});
    builder.writeTo(path);
    const std::string before = testing::fileBytes(path);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        auto application = makeOoxmlApplication(numfmt::NumberLocale::usEnglish());
        Workbook& book = application->open(path);
        for (int row = 1; row <= 2000; ++row)
            book.worksheet(0).setValue({row, 1}, row * 2.54);
        const rlimit limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            book.save();
        } catch (const AutomationError& error) {
            const std::string message = error.what();
            _exit(message.find(path.string()) != std::string::npos &&
                          message.find("unchanged") != std::string::npos
                      ? 0
                      : 2);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: save did not fail, 2: message lacks file or cause";
    EXPECT_EQ(testing::fileBytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

} // namespace
} // namespace brindlemark::spreadsheet::ooxml
