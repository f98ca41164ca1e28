// Files told apart by what they are: two names of one file meet, two files do not.

#include "file_access.h"
#include "platform/file_identity.h"
#include "platform/path_text.h"
#include "scratch.h"

#include <gtest/gtest.h>

namespace brindlemark::platform {
namespace {

namespace fs = std::filesystem;
using testing::Scratch;

TEST(FileIdentity, TwoNamesOfOneFileMeet) {
    const Scratch scratch;
    const fs::path file = scratch.file(pathFromUtf8("Längen.xlsx"), "x");
    const fs::path other = ::brindlemark::testing::secondNameFor(file);
    ASSERT_TRUE(fileIdentity(file).has_value());
    EXPECT_EQ(fileIdentity(file), fileIdentity(other));
    EXPECT_EQ(fileIdentity(file), fileIdentity(scratch.path() / "." / file.filename()));
    EXPECT_EQ(pathKey(fs::weakly_canonical(file)), pathKey(fs::weakly_canonical(other)));
}

TEST(FileIdentity, TwoFilesAndFoldersDiffer) {
    const Scratch scratch;
    const auto first = fileIdentity(scratch.file("a.xlsx", "same"));
    const auto second = fileIdentity(scratch.file("b.xlsx", "same"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_NE(fileIdentity(scratch.path()), first); // folders have one too
    EXPECT_TRUE(fileIdentity(scratch.path()).has_value());
    EXPECT_EQ(fileIdentity(scratch.path() / "missing"), std::nullopt);
}

TEST(FileIdentity, PathKeysOfDifferentFilesDiffer) {
    EXPECT_NE(pathKey(pathFromUtf8("Maße/a.xlsx")), pathKey(pathFromUtf8("Maße/b.xlsx")));
}

} // namespace
} // namespace brindlemark::platform
