#include "filelist/walk/path_join.h"

#include <gtest/gtest.h>
#include <string>

namespace brindlemark::filelist {
namespace {

#ifndef _WIN32
TEST(PathJoin, ExactlyOneSeparatorBetweenFolderAndName) {
    EXPECT_EQ(joinPath("/data/books", "a.xlsx"), "/data/books/a.xlsx");
    EXPECT_EQ(joinPath("/data/books/", "a.xlsx"), "/data/books/a.xlsx");
    EXPECT_EQ(joinPath("/data/books///", "a.xlsx"), "/data/books/a.xlsx");
    EXPECT_EQ(joinPath("/", "a.xlsx"), "/a.xlsx");
    EXPECT_EQ(joinPath("//", "a.xlsx"), "/a.xlsx");
    EXPECT_EQ(joinPath("", "a.xlsx"), "a.xlsx");
    EXPECT_EQ(joinPath("relative", "a.xlsx"), "relative/a.xlsx");
}
#else
TEST(PathJoin, ExactlyOneSeparatorAfterADriveRoot) {
    EXPECT_EQ(joinPath("C:\\", "a.xlsx").native(), L"C:\\a.xlsx");
    EXPECT_EQ(joinPath("C:\\\\", "a.xlsx").native(), L"C:\\a.xlsx");
    EXPECT_EQ(joinPath("C:\\Books", "a.xlsx").native(), L"C:\\Books\\a.xlsx");
    EXPECT_EQ(joinPath("\\\\server\\share\\", "a.xlsx").native(), L"\\\\server\\share\\a.xlsx");
}
#endif

TEST(PathJoin, KeepsNonAsciiNames) {
    const auto joined = joinPath("folder", "Übersicht.xlsx");
    const std::u8string name = joined.filename().u8string();
    EXPECT_EQ(std::string(name.begin(), name.end()), "Übersicht.xlsx");
}

} // namespace
} // namespace brindlemark::filelist
