#include "filelist/walk/wildcard.h"

#include <gtest/gtest.h>
#include <string>

namespace brindlemark::filelist {
namespace {

TEST(Wildcard, StarMatchesAnyRunAndQuestionMarkOneCharacter) {
    EXPECT_TRUE(matchesWildcard("*.xls", "Book1.xls"));
    EXPECT_TRUE(matchesWildcard("*.xls", ".xls"));
    EXPECT_FALSE(matchesWildcard("*.xls", "Book1.xlsx"));
    EXPECT_FALSE(matchesWildcard("*.xls", "Book1.xl"));
    EXPECT_TRUE(matchesWildcard("Book?.xls", "Book7.xls"));
    EXPECT_FALSE(matchesWildcard("Book?.xls", "Book.xls"));
    EXPECT_FALSE(matchesWildcard("Book?.xls", "Book12.xls"));
    EXPECT_TRUE(matchesWildcard("a*b*c", "aXXbYYbZZc"));
    EXPECT_FALSE(matchesWildcard("a*b*c", "aXXbYYcZZ"));
}

TEST(Wildcard, ExtensionPatternsOfTheFolderRoute) {
    for (const char* name : {"a.xls", "a.xlsx", "a.xlsm", "a.xlsb", "b.tar.xlsx", "x.xl"})
        EXPECT_TRUE(matchesWildcard("*.xl*", name)) << name;
    for (const char* name : {"a.xml", "a.csv", "xlsx", "a.txt.bak"})
        EXPECT_FALSE(matchesWildcard("*.xl*", name)) << name;
}

TEST(Wildcard, StarDotStarMatchesEveryNameWithOrWithoutDot) {
    for (const char* name : {"README", "a.b", ".hidden", "archive.tar.gz", "~$lock.xlsx", "x."})
        EXPECT_TRUE(matchesWildcard("*.*", name)) << name;
    EXPECT_TRUE(matchesWildcard("Book.*", "Book"));
    EXPECT_TRUE(matchesWildcard("Book.*", "Book.xlsx"));
    EXPECT_FALSE(matchesWildcard("Book.*", "Booklet"));
}

TEST(Wildcard, TrailingDotMatchesNamesWithoutExtension) {
    EXPECT_TRUE(matchesWildcard("*.", "README"));
    EXPECT_FALSE(matchesWildcard("*.", "a.txt"));
}

TEST(Wildcard, CaseIsIgnoredAlsoBeyondAscii) {
    EXPECT_TRUE(matchesWildcard("*.XL*", "report.xlsx"));
    EXPECT_TRUE(matchesWildcard("*.xls", "REPORT.XLS"));
    EXPECT_TRUE(matchesWildcard("ÄRGER*", "ärger.xls"));
    EXPECT_TRUE(matchesWildcard("отчёт*", "ОТЧЁТ.xlsx"));
}

TEST(Wildcard, QuestionMarkIsOneCharacterNotOneByte) {
    EXPECT_TRUE(matchesWildcard("?.txt", "é.txt"));
    EXPECT_TRUE(matchesWildcard("??.txt", "日本.txt"));
    EXPECT_FALSE(matchesWildcard("?.txt", "日本.txt"));
}

TEST(Wildcard, ManyStarsOnALongNameFinish) {
    const std::string name(5000, 'a');
    EXPECT_FALSE(matchesWildcard("*a*a*a*a*a*a*a*a*b", name));
    EXPECT_TRUE(matchesWildcard("*a*a*a*a*a*a*a*a*", name));
}

} // namespace
} // namespace brindlemark::filelist
