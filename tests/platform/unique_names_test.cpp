// Unique files and folders: made at once, never shared, under the prefix asked for.

#include "platform/path_text.h"
#include "platform/system_error.h"
#include "platform/unique_names.h"
#include "scratch.h"

#include <gtest/gtest.h>
#include <set>

namespace brindlemark::platform {
namespace {

namespace fs = std::filesystem;

using testing::Scratch;

TEST(UniqueNames, FilesAreEmptyDistinctAndKeepThePrefix) {
    const Scratch scratch;
    std::set<fs::path> made;
    for (int i = 0; i < 50; ++i) {
        // The prefix holds non-ASCII letters and several dots, so the test checks that such a
        // prefix survives into the name unchanged.
        const fs::path file = createUniqueFile(scratch.path(), ".Längen.xlsx.saving-7-");
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(fs::file_size(file), 0u);
        EXPECT_EQ(file.parent_path(), scratch.path());
        const std::string name = utf8(file.filename());
        EXPECT_TRUE(name.starts_with(".Längen.xlsx.saving-7-")) << name;
        // The name is the prefix plus exactly six more characters; both sizes are counted in UTF-8
        // bytes, so the ä counts as two on each side.
        EXPECT_EQ(name.size(), std::string(".Längen.xlsx.saving-7-").size() + 6) << name;
        made.insert(file);
    }
    // Fifty distinct paths in the set show that no call handed back a name an earlier call had
    // made.
    EXPECT_EQ(made.size(), 50u);
}

TEST(UniqueNames, FoldersAreDistinct) {
    const Scratch scratch;
    const fs::path first = createUniqueFolder(scratch.path(), "work-");
    const fs::path second = createUniqueFolder(scratch.path(), "work-");
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_TRUE(fs::is_empty(second));
}

TEST(UniqueNames, AMissingFolderIsASystemError) {
    const Scratch scratch;
    // The missing parent folder is not created along the way: both calls throw SystemError
    // instead.
    EXPECT_THROW(createUniqueFile(scratch.path() / "missing", "x-"), SystemError);
    EXPECT_THROW(createUniqueFolder(scratch.path() / "missing", "x-"), SystemError);
}

} // namespace
} // namespace brindlemark::platform
