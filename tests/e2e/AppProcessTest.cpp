// The application as a whole: the real binary on the test's X display (a private Xvfb).
#include "AppProcess.h"
#include "ScreenText.h"
#include "StoredSettings.h"

#include "async/Executor.h"
#include "platform/login/AutostartEntry.h"
#include "support/LoopbackHttpServer.h"

#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

namespace zelmor::e2e {
namespace {

TEST(AppProcessTest, WithoutADisplayItExplainsAndExits2)
{
    AppHome home;
    auto environment = home.environment();
    environment.remove("DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    AppProcess app(environment);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 2);
    EXPECT_EQ(app.standardError().toStdString(),
              "zelmor-prayer: no display. Start it in a desktop session, or on a virtual display: "
              "xvfb-run -a scripts/run\n");
}

TEST(AppProcessTest, ASecondInstanceExits0AndTheFirstRunsOnUntilSigterm)
{
    AppHome home;
    AppProcess first(home.environment());
    ASSERT_TRUE(pollUntil([&] { return QFile::exists(home.runtimeFolder() + "/com.zelmor.prayer.lock"); }));
    ASSERT_TRUE(first.isRunning());

    AppProcess second(home.environment());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.standardOutput().toStdString(), "zelmor-prayer: already running.\n");
    EXPECT_TRUE(first.isRunning());

    first.terminate();
    ASSERT_TRUE(first.waitForExit());
    EXPECT_TRUE(first.exitedNormally());
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(AppProcessTest, ALockThatCannotBeTakenInTheRuntimeFolderIsTakenInTheSettingsFolder)
{
    AppHome home;
    ASSERT_TRUE(QDir().mkpath(home.runtimeFolder() + "/com.zelmor.prayer.lock"));
    AppProcess first(home.environment());
    ASSERT_TRUE(pollUntil([&] { return QFile::exists(home.configFolder() + "/com.zelmor.prayer.lock"); }));
    ASSERT_TRUE(first.isRunning());

    AppProcess second(home.environment());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.standardOutput().toStdString(), "zelmor-prayer: already running.\n");

    first.terminate();
    ASSERT_TRUE(first.waitForExit());
    EXPECT_TRUE(first.exitedNormally());
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(AppProcessTest, WithNoLockToTakeItSaysSoAndExits1)
{
    AppHome home;
    auto environment = home.environment();
    // A runtime folder that cannot be made, and a file where the settings folder goes.
    ASSERT_TRUE(QFile(home.path("home/not-a-folder")).open(QIODevice::WriteOnly));
    environment.insert("XDG_RUNTIME_DIR", home.path("home/not-a-folder/runtime"));
    ASSERT_TRUE(QFile(home.configFolder()).open(QIODevice::WriteOnly));

    AppProcess app(environment);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_TRUE(app.exitedNormally()) << "no death by a signal";
    EXPECT_EQ(app.exitCode(), 1);
    const std::string error = app.standardError().toStdString();
    EXPECT_TRUE(error.starts_with("zelmor-prayer: cannot take the lock that keeps to one instance (")) << error;
}

constexpr double londonLatitude = 51.5074;
constexpr double londonLongitude = -0.1278;

// A user who finished onboarding and chose London.
void storeLondonUser(const AppHome& home)
{
    storeReturningUser(home, londonLatitude, londonLongitude, "London");
}

TEST(AppProcessTest, AReturningUserGetsALoginItemNamingTheProgram)
{
    AppHome home;
    storeLondonUser(home);
    AppProcess app(home.environment());
    const QString entryPath = home.path("config/autostart/com.zelmor.prayer.desktop");
    ASSERT_TRUE(pollUntil([&] { return QFile::exists(entryPath); }));
    QFile entryFile(entryPath);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    auto entry = decodeAutostartEntry(entryFile.readAll().toStdString());
    EXPECT_EQ(entry.program, ZELMOR_APP_BINARY);

    app.terminate();
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0);
}

// The pill's right half, where the update dot sits: the still at its left may hold a blue sky.
const QRect updateDotArea(640, 4, 200, 40);

bool hasBluePixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.blue() > 150 && colour.blue() > colour.red() + 60 && colour.blue() > colour.green() + 30)
                return true;
        }
    return false;
}

// The countdowns the pill may show between `from` and `to` for London in UTC.
std::set<std::string> countdownTexts(const AppHome& home, double from, double to)
{
    const auto prayers = prayersAround(home, from, londonLatitude, londonLongitude, TimeZone::utc());
    return e2e::countdownTexts(prayers, from, to, true);
}

TEST(AppProcessTest, ThePillAtTheTopCentreCountsDownToTheNextPrayer)
{
    AppHome home;
    storeLondonUser(home);
    testing::LoopbackHttpServer geocoder;
    testing::LoopbackHttpServer::Response place;
    place.body = R"({"address": {"city": "London", "country_code": "gb"}})";
    geocoder.script("GET", "/reverse", place);
    auto environment = home.environment();
    environment.insert("ZELMOR_GEOCODER_BASE_URL", QString::fromStdString(geocoder.baseUrl()));
    AppProcess app(environment);
    // The pill hangs from the virtual notch at the top centre; its countdown stands at the right.
    const QRect countdownArea(640, 4, 200, 32);
    std::string text;
    EXPECT_TRUE(pollUntil([&] {
        const double before = SystemWallClock().now();
        text = readCountdown(grabScreen(countdownArea));
        return countdownTexts(home, before, SystemWallClock().now()).contains(text);
    })) << "read \"" << text << "\"";
    EXPECT_FALSE(hasBluePixel(grabScreen(updateDotArea))) << "no update dot without a newer version";

    app.terminate();
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0);
}

// The dark shape's extent along row `y` and down column 640 from the top edge.
struct PillExtent {
    int width = 0;
    int height = 0;
    int centre = 0;
};

PillExtent pillExtent(int y)
{
    const QImage top = grabScreen(QRect(0, 0, 1280, 120));
    const QRect row = darkRun(top, 640, y);
    // The deepest dark column: a glyph of the pill's texts may cut any one column short.
    int deepest = y;
    for (int x = 540; x <= 740; x += 5) {
        int bottom = y;
        while (bottom + 1 < top.height() && top.pixelColor(x, bottom + 1).lightness() < 40)
            ++bottom;
        deepest = std::max(deepest, bottom);
    }
    return {row.width(), deepest + 1, row.center().x()};
}

TEST(AppProcessTest, ThePillHangsAtTheTopCentreGrowsUnderThePointerAndOpensOnAClick)
{
    const auto backdrop = showBackdrop();
    AppHome home;
    storeLondonUser(home);
    AppProcess app(home.environment());
    const int row = 5;  // above the artwork and the texts
    PillExtent pill;
    // The window is shaped to the pill once its content has drawn and its animations settled:
    // centred, from the top edge down to the notch's bottom, 4 pixels below it.
    EXPECT_TRUE(pollUntil([&] {
        pill = pillExtent(row);
        return pill.width > 200 && pill.width < 375 && std::abs(pill.centre - 640) <= 2 && pill.height == 36;
    })) << pill.width << "x" << pill.height << " centred at " << pill.centre;

    // Under the pointer the pill grows; a click expands it into the panel.
    ASSERT_TRUE(warpPointer(640, 100));
    ASSERT_TRUE(movePointerBy(0, -80));
    PillExtent hovered;
    int nudge = 1;
    EXPECT_TRUE(pollUntil([&] {
        // A resting hand still moves: motion keeps coming until the panel has seen it.
        movePointerBy(nudge = -nudge, 0);
        hovered = pillExtent(row);
        return hovered.height > pill.height + 20;
    })) << hovered.width << "x" << hovered.height;
    ASSERT_TRUE(click());
    EXPECT_TRUE(pollUntil([&] { return pillExtent(row).height == 120; })) << "down past the grabbed strip";

    app.terminate();
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0);
}

TEST(AppProcessTest, ANewerVersionInTheFeedShowsTheBlueDot)
{
    AppHome home;
    storeLondonUser(home);
    testing::LoopbackHttpServer feed;
    testing::LoopbackHttpServer::Response newer;
    newer.body = R"({"version": "999", "downloadUrl": "https://example.org/get"})";
    feed.script("GET", "/feed.json", newer);
    auto environment = home.environment();
    environment.insert("ZELMOR_UPDATE_FEED_URL", QString::fromStdString(feed.baseUrl() + "/feed.json"));
    AppProcess app(environment);
    EXPECT_TRUE(pollUntil([&] { return hasBluePixel(grabScreen(updateDotArea)); }));
    EXPECT_FALSE(feed.requests().empty());

    app.terminate();
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0);
}

}  // namespace
}  // namespace zelmor::e2e
