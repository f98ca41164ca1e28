// Paths to and from UTF-8 lose nothing, whatever the system keeps paths in.

#include "platform/path_text.h"

#include <gtest/gtest.h>
#include <ostream>

namespace brindlemark::platform {
namespace {

struct NamedText {
    const char* label;
    std::string text;
};

// The label names the case in test names and messages.
void PrintTo(const NamedText& value, std::ostream* out) {
    *out << value.label;
}

class PathText : public ::testing::TestWithParam<NamedText> {};

TEST_P(PathText, RoundTripsThroughUtf8) {
    const std::string& text = GetParam().text;
    const std::filesystem::path path = pathFromUtf8(text);
    EXPECT_EQ(utf8(path), text);
    EXPECT_EQ(path, std::filesystem::path(std::u8string(text.begin(), text.end())));
}

INSTANTIATE_TEST_SUITE_P(Names, PathText,
                         ::testing::Values(NamedText{"Ascii", "Book.xlsx"},
                                           NamedText{"NonAscii", "Maße ✓/Längen Ω – 長さ.xlsx"},
                                           NamedText{"BeyondTheBasicPlane", "emoji 📏.csv"},
                                           NamedText{"Punctuation", "Tom's book (1).xlsx"},
                                           NamedText{"Empty", ""}));

TEST(PathText, FileNamesSplitOnTheSystemsSeparator) {
    const auto path = pathFromUtf8("Maße") / pathFromUtf8("長さ.xlsx");
    EXPECT_EQ(utf8(path.filename()), "長さ.xlsx");
    EXPECT_EQ(utf8(path.stem()), "長さ");
    EXPECT_EQ(utf8(path.parent_path()), "Maße");
}

} // namespace
} // namespace brindlemark::platform
