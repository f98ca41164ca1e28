// Replacing a file whole, on every system: the new content takes the old file's place, a
// missing target is simply created, a failure leaves both files, and names that are long
// or not ASCII work like any other.

#include "file_access.h"
#include "platform/file_replace.h"
#include "platform/path_text.h"
#include "platform/system_error.h"
#include "scratch.h"

#include <gtest/gtest.h>
#include <ostream>

namespace brindlemark::platform {
namespace {

namespace fs = std::filesystem;
using testing::contentOf;
using testing::entriesIn;
using testing::Scratch;

std::string longFolder() {
    std::string path = "long";
    while (path.size() < 300)
        path += "/a folder with a name of forty characters";
    return path;
}

struct NamedPath {
    const char* label;
    std::string path;
};

// The label names the case in test names and messages.
void PrintTo(const NamedPath& value, std::ostream* out) {
    *out << value.label;
}

class FileReplace : public ::testing::TestWithParam<NamedPath> {};

TEST_P(FileReplace, TheNewContentTakesTheOldFilesPlace) {
    const Scratch scratch;
    const fs::path target = scratch.file(pathFromUtf8(GetParam().path), "old");
    const fs::path replacement = createUniqueFile(target.parent_path(), ".new-");
    writeFileContent(replacement, "new content");
    EXPECT_EQ(whyNotWritable(target), std::nullopt);
    replaceFile(replacement, target);
    EXPECT_EQ(contentOf(target), "new content");
    EXPECT_FALSE(fs::exists(replacement));
    EXPECT_EQ(entriesIn(target.parent_path()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Names, FileReplace,
                         ::testing::Values(NamedPath{"Ascii", "Book.xlsx"},
                                           NamedPath{"NonAscii", "Maße ✓/Längen Ω – 長さ.xlsx"},
                                           NamedPath{"LongerThan260", longFolder() + "/Book.xlsx"},
                                           NamedPath{"LongAndNonAscii",
                                                     longFolder() + "/長さ/Längen.xlsx"}));

TEST(FileReplaceMissingTarget, TheReplacementIsMovedIntoPlace) {
    const Scratch scratch;
    const fs::path replacement = scratch.file("new", "content");
    replaceFile(replacement, scratch.path() / "made.xlsx");
    EXPECT_EQ(contentOf(scratch.path() / "made.xlsx"), "content");
    EXPECT_EQ(entriesIn(scratch.path()), 1u);
    EXPECT_EQ(whyNotWritable(scratch.path() / "absent.xlsx"), std::nullopt);
}

TEST(FileReplaceFailure, AMissingReplacementLeavesTheTarget) {
    const Scratch scratch;
    const fs::path target = scratch.file("Book.xlsx", "old");
    EXPECT_THROW(replaceFile(scratch.path() / "gone", target), SystemError);
    EXPECT_EQ(contentOf(target), "old");
}

TEST(FileReplaceReadOnly, AReadOnlyFileSaysWhy) {
    const Scratch scratch;
    const fs::path target = scratch.file("Book.xlsx", "old");
    ::brindlemark::testing::makeReadOnly(target);
    if (!::brindlemark::testing::folderPermissionsBind() && !whyNotWritable(target))
        GTEST_SKIP() << "permission bits do not bind this process";
    const auto why = whyNotWritable(target);
    ASSERT_TRUE(why.has_value());
    EXPECT_NE(why->find("the file is read-only"), std::string::npos) << *why;
}

TEST(FileContent, WritingReplacesWhatWasThere) {
    const Scratch scratch;
    const fs::path file = scratch.file("data", "a much longer old content");
    writeFileContent(file, std::string("new\0bytes", 9));
    EXPECT_EQ(contentOf(file), std::string("new\0bytes", 9));
    EXPECT_THROW(writeFileContent(scratch.path() / "absent", "x"), SystemError);
}

} // namespace
} // namespace brindlemark::platform
