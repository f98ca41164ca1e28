/*
 * Tests the splash window: its layout arithmetic in twips, and its picture choice from a folder.
 * It also covers the hold that SplashShow runs, and the ShowAgain setting written by its check
 * box. Each fixture gets a fresh temporary folder holding a Splash subfolder and its own INI
 * store. The store is passed to Splash so that tests can read back what the box wrote. SplashShow
 * returns whether a splash was shown, and it has returned by the time the hold is over.
 */
#include "desktop/settings_store.h"
#include "desktop/twips.h"
#include "splash/splash.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using brindlemark::desktop::SettingsStore;
using brindlemark::splash::Splash;
using namespace std::chrono_literals;

TEST(SplashLayout, APictureOf6000By4000Twips) {
    // Worked numbers: the window adds a 300-twip strip, so 4000 + 300 = 4300. The box top is 4300
    // - 375 - 20 = 3905. The right and bottom lines sit 10 twips in from the edge (6000 - 10 and
    // 4300 - 10), and every line runs 10000 twips long.
    const auto layout = brindlemark::splash::layoutForPicture(6000, 4000);
    EXPECT_EQ(layout.windowWidth, 6000);
    EXPECT_EQ(layout.windowHeight, 4300);
    EXPECT_EQ(layout.check, QRectF(120, 3905, 4215, 375));
    EXPECT_EQ(layout.leftLine, QLineF(0, 0, 0, 10000));
    EXPECT_EQ(layout.topLine, QLineF(0, 0, 10000, 0));
    EXPECT_EQ(layout.rightLine, QLineF(5990, 0, 5990, 10000));
    EXPECT_EQ(layout.bottomLine, QLineF(0, 4290, 10000, 4290));
}

class SplashWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    QString folder() const { return temp.filePath("Splash"); }
    void putPicture(const QString& name, QSize size) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(QDir(folder()).filePath(name), "PNG"));
    }
    QTemporaryDir temp;
    // The store lives in the temporary folder, so no test touches a real user setting.
    SettingsStore store = SettingsStore::iniFile(temp.filePath("Morvantis.ini"));
};

TEST_F(SplashWindow, ShowsThePictureAboveAStripWithTheBox) {
    putPicture("picture.png", {400, 300}); // 6000 x 4500 twips at 96 DPI
    // A zero hold makes SplashShow return as soon as the window has been shown.
    Splash splash(store, folder(), 0ms);
    ASSERT_TRUE(splash.SplashShow());
    const brindlemark::desktop::Twips twips = brindlemark::desktop::Twips::of(splash);
    EXPECT_EQ(splash.layout().windowWidth, twips.fromX(400));
    // The strip adds 300 twips below the picture.
    EXPECT_EQ(splash.layout().windowHeight, twips.fromY(300) + 300);
    EXPECT_EQ(splash.size(), QSize(400, 300 + twips.y(300)));
    EXPECT_EQ(splash.check()->geometry(),
              twips.rect(120, static_cast<int>(twips.fromY(300) + 300 - 375 - 20), 4215, 375));
    EXPECT_EQ(splash.check()->text(), "Hide this at next startup");
    EXPECT_FALSE(splash.check()->isChecked());
    EXPECT_EQ(splash.windowTitle(), "Brindlemark");
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(splash.isVisible()); // hidden again after the hold

    // The border: one-pixel lines on all four edges; the strip and the box are white.
    const QImage shown = splash.grab().toImage();
    const QColor line = splash.palette().color(QPalette::WindowText);
    // At 96 DPI the 300-twip strip is 20 pixels high, so row 319 is the last row and column 399
    // the last column of the 400-pixel picture.
    for (QPoint edge : {QPoint(0, 150), QPoint(200, 0), QPoint(399, 150), QPoint(200, 319)})
        EXPECT_EQ(shown.pixelColor(edge), line) << edge.x() << "," << edge.y();
    EXPECT_EQ(shown.pixelColor(398, 310), QColor(Qt::white));
    const QRect box = splash.check()->geometry();
    EXPECT_EQ(shown.pixelColor(box.right() - 2, box.center().y()), QColor(Qt::white));
    // Showing the splash alone does not write ShowAgain; only clicks on the box do.
    EXPECT_FALSE(store.contains("ShowAgain"));
}

TEST_F(SplashWindow, HoldsForItsTimeWhileClicksOnTheBoxAreHandled) {
    putPicture("picture.png", {200, 100});
    Splash splash(store, folder(), 300ms);
    bool visibleDuringHold = false;
    // The timer fires 50 ms into the 300 ms hold. It can fire only if SplashShow keeps the event
    // loop running while it holds, and so do the clicks it sends.
    QTimer::singleShot(50, &splash, [&] {
        visibleDuringHold = splash.isVisible();
        splash.check()->click();
    });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(splash.SplashShow());
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_TRUE(visibleDuringHold);
    // One click sets ShowAgain to "1".
    EXPECT_EQ(store.readSetting("ShowAgain", "0"), "1");
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(SplashWindow, EveryClickOnTheBoxIsWritten) {
    // No picture is put here; the box still writes on every click.
    Splash splash(store, folder(), 0ms);
    splash.check()->click();
    // A fresh store reads the file, proving that each click is saved at once.
    EXPECT_EQ(SettingsStore::iniFile(temp.filePath("Morvantis.ini")).readSetting("ShowAgain", "?"),
              "1");
    splash.check()->click();
    EXPECT_EQ(SettingsStore::iniFile(temp.filePath("Morvantis.ini")).readSetting("ShowAgain", "?"),
              "0");
}

TEST_F(SplashWindow, TurnedOffOrUnreadableSettingsGiveNoSplashAndNoDelay) {
    putPicture("picture.png", {200, 100});
    // "1" turns the splash off. The unreadable "x" and the out-of-range "-1" give no splash
    // either; only "0" shows it.
    for (const char* showAgain : {"1", "x", "-1"}) {
        store.writeSetting("ShowAgain", showAgain);
        Splash splash(store, folder(), 4000ms);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(splash.SplashShow()) << showAgain;
        // Well under the 4000 ms hold, so no waiting happened when no splash was shown.
        EXPECT_LT(clock.elapsed(), 1000);
    }
    store.writeSetting("ShowAgain", "0");
    Splash splash(store, folder(), 0ms);
    EXPECT_TRUE(splash.SplashShow());
}

TEST_F(SplashWindow, NoPictureMeansNoSplash) {
    {
        // An empty Splash folder and a folder that does not exist both give no splash.
        Splash emptyFolder(store, folder(), 4000ms);
        EXPECT_FALSE(emptyFolder.SplashShow());
        Splash missingFolder(store, temp.filePath("nowhere"), 4000ms);
        EXPECT_FALSE(missingFolder.SplashShow());
    }
    QFile notAPicture(QDir(folder()).filePath("readme.png"));
    ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
    notAPicture.write("this is no picture");
    notAPicture.close();
    // A file with a picture's extension but no image data is not shown, and the 4000 ms hold is
    // skipped.
    Splash splash(store, folder(), 4000ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(splash.SplashShow());
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(SplashWindow, SubfoldersAreNoPictures) {
    // The subfolder's name comes before the picture's alphabetically, yet the picture is still
    // chosen.
    ASSERT_TRUE(QDir(folder()).mkdir("aaa"));
    putPicture("zzz.png", {50, 50});
    Splash splash(store, folder(), 0ms);
    EXPECT_EQ(splash.choosePicture(), QDir(folder()).filePath("zzz.png"));
}

} // namespace
