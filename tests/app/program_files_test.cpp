/*
 * Tests how ProgramFiles resolves a relative name against an ordered list of search folders. The
 * fixture builds a program folder and an installed data folder inside a temporary directory and
 * hands both to ProgramFiles in that order. The tests check three things: which folder wins, what
 * locate returns when nothing matches, and that fileExists rejects folders. The last test checks
 * the two folders derived for the running program.
 */
#include "desktop/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using brindlemark::desktop::ProgramFiles;

namespace {

// SetUp creates both folders before each test, so that only the files each test puts there decide
// the outcome.
class ProgramFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(beside()));
        ASSERT_TRUE(QDir().mkpath(installed()));
    }
    QString beside() const { return temp.filePath("bin"); }
    QString installed() const { return temp.filePath("share/brindlemark"); }
    // Creates an empty file, making any parent folders first; the file is closed when it goes out
    // of scope.
    static void put(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir temp;
    // The first folder listed is searched first; the paths match beside() and installed().
    ProgramFiles files{{temp.filePath("bin"), temp.filePath("share/brindlemark")}};
};

TEST_F(ProgramFilesTest, TheProgramFolderComesBeforeTheInstalledDataFolder) {
    put(installed() + "/x/o.cjs");
    EXPECT_EQ(files.locate("x/o.cjs"), installed() + "/x/o.cjs");
    EXPECT_TRUE(files.fileExists("x/o.cjs"));
    put(beside() + "/x/o.cjs");
    EXPECT_EQ(files.locate("x/o.cjs"), beside() + "/x/o.cjs");
}

TEST_F(ProgramFilesTest, MissingFilesAndFoldersAreNoFiles) {
    // With no match anywhere, locate still returns a path, built on the first folder.
    EXPECT_EQ(files.locate("HAND-M.CUR"), beside() + "/HAND-M.CUR");
    EXPECT_FALSE(files.fileExists("HAND-M.CUR"));
    ASSERT_TRUE(QDir(installed()).mkdir("Splash"));
    EXPECT_EQ(files.locate("Splash"), installed() + "/Splash"); // folders are found too
    EXPECT_FALSE(files.fileExists("Splash"));
}

TEST(ProgramFilesOfTheRunningProgram, AreItsOwnFolderThenShareBrindlemark) {
    const QStringList folders = ProgramFiles::forRunningProgram().searchFolders();
    ASSERT_EQ(folders.size(), 2);
    const QDir programFolder(QCoreApplication::applicationDirPath());
    EXPECT_EQ(folders[0], programFolder.absolutePath());
    // cleanPath folds "bin/../share" to a plain path, so a program in /opt/bm/bin expects
    // /opt/bm/share/brindlemark.
    EXPECT_EQ(folders[1], QDir::cleanPath(programFolder.filePath("../share/brindlemark")));
}

} // namespace
