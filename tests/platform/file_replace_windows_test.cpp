// Replacing a file on Windows: ReplaceFileW keeps the old file's attributes; a program that
// holds the file open without sharing deletion stops the replacement (after a moment's
// wait) and both files stay as they were; one that shares deletion does not.

#include "../support/held_open_windows.h"
#include "platform/file_replace.h"
#include "platform/system_error.h"
#include "platform/unique_names.h"
#include "scratch.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace brindlemark::platform {
namespace {

namespace fs = std::filesystem;
using testing::contentOf;
using testing::entriesIn;
using brindlemark::testing::HeldOpen;
using testing::Scratch;

fs::path replacementBeside(const fs::path& target, const std::string& content) {
    const fs::path replacement = createUniqueFile(target.parent_path(), ".new-");
    writeFileContent(replacement, content);
    return replacement;
}

TEST(FileReplaceWindows, TheNewFileKeepsTheAttributes) {
    const Scratch scratch;
    const fs::path target = scratch.file("Book.xlsx", "old");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    replaceFile(replacementBeside(target, "new"), target);
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_NE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(FileReplaceWindows, AFileHeldOpenWithoutDeleteSharingStaysAsItWas) {
    const Scratch scratch;
    const fs::path target = scratch.file("Book.xlsx", "old");
    const fs::path replacement = replacementBeside(target, "new");
    const HeldOpen holder(target, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(holder.get(), INVALID_HANDLE_VALUE);
    try {
        replaceFile(replacement, target);
        ADD_FAILURE() << "the replacement should have failed";
    } catch (const SystemError& error) {
        EXPECT_NE(std::string(error.what()).find("another program has the file open"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(contentOf(replacement), "new");
    EXPECT_EQ(entriesIn(scratch.path()), 2u);
}

TEST(FileReplaceWindows, AFileHeldOpenWithDeleteSharingIsReplaced) {
    const Scratch scratch;
    const fs::path target = scratch.file("Book.xlsx", "old");
    const HeldOpen holder(target, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_NE(holder.get(), INVALID_HANDLE_VALUE);
    replaceFile(replacementBeside(target, "new"), target);
    EXPECT_EQ(contentOf(target), "new");
    char held[8] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(holder.get(), held, sizeof held, &read, nullptr));
    EXPECT_EQ(std::string(held, read), "old"); // the holder keeps the file it opened
}

TEST(FileReplaceWindows, TheReadOnlyAttributeIsNamed) {
    const Scratch scratch;
    const fs::path target = scratch.file("Book.xlsx", "old");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(whyNotWritable(target), "the file is read-only (read-only attribute)");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(whyNotWritable(target), std::nullopt);
}

} // namespace
} // namespace brindlemark::platform
