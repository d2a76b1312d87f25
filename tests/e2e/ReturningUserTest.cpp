// A returning user on the real binary: the sticky reminder before a prayer, the expanded panel's
// pages and its settings menu, at places chosen so that the prayers fall where each test needs them.
#include "AppProcess.h"
#include "PanelPoints.h"
#include "ScreenText.h"
#include "ScreenWords.h"
#include "StoredSettings.h"

#include "async/Executor.h"
#include "notch/views/PrayerRow.h"
#include "platform/timezones/PlaceTimeZones.h"
#include "support/CapturingLogSink.h"
#include "support/LoopbackHttpServer.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zelmor::e2e {
namespace {

constexpr double latitude = 30;

// A user who finished onboarding and chose a place on `latitude`.
void storeMeridianUser(const AppHome& home, double longitude)
{
    storeReturningUser(home, latitude, longitude, "Meridian");
}

// The zone the application gives a place: the reverse geocoder's answer is completed from the
// time-zone boundaries at the position; without a zone the machine's (TZ=UTC) stands.
TimeZone placeZone(double longitude)
{
    static const PlaceTimeZones zones = [] {
        CapturingLogSink log;
        return PlaceTimeZones(TimeZoneBoundaries::bundledFile(), CountryZoneTable(), log);
    }();
    const auto name = zones.zoneAt(std::nullopt, latitude, longitude);
    const auto zone = name ? TimeZone::named(*name) : std::nullopt;
    return zone ? *zone : TimeZone::utc();
}

// The prayers of the place's day and of the next, as the application computes them at `now`.
std::vector<PrayerInfo> prayersAround(const AppHome& home, double now, double longitude)
{
    return e2e::prayersAround(home, now, latitude, longitude, placeZone(longitude));
}

double wrappedLongitude(double longitude)
{
    return std::remainder(longitude, 360.0);
}

// The longitude on `latitude` where Dhuhr comes at `instant`, a whole minute (prayer times are
// rounded to minutes). Dhuhr comes 4 minutes earlier per degree east, so a few corrections find
// it whatever zone each guess falls in.
double longitudeOfDhuhrAt(const AppHome& home, double now, double instant)
{
    double longitude = 0;
    for (int step = 0; step < 10; ++step) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const PrayerInfo& prayer : prayersAround(home, now, longitude)) {
            if (prayer.id == PrayerInfo::Kind::dhuhr && std::abs(prayer.time - instant) < std::abs(nearest - instant))
                nearest = prayer.time;
        }
        if (nearest == instant)
            break;
        longitude = wrappedLongitude(longitude + (nearest - instant) / 240);
    }
    return longitude;
}

// The first prayer after `now` at the place.
PrayerInfo nextPrayer(const AppHome& home, double now, double longitude)
{
    auto prayers = prayersAround(home, now, longitude);
    std::erase_if(prayers, [&](const PrayerInfo& prayer) { return prayer.time <= now; });
    return *std::min_element(prayers.begin(), prayers.end(),
                             [](const PrayerInfo& a, const PrayerInfo& b) { return a.time < b.time; });
}

// The detail page's first row as the application writes it: today's Fajr and its clock time.
std::string fajrRow(const AppHome& home, double longitude, bool use24HourClock)
{
    const PrayerInfo fajr = prayersAround(home, SystemWallClock().now(), longitude).front();
    return "Fajr " + PrayerRow{fajr, false, false, placeZone(longitude), false, use24HourClock}.timeText();
}

// Settles a returning user where Dhuhr comes at the first whole minute `seconds` or more from
// now. The settings are stored first, so that the search computes with what the application reads.
double settleWhereDhuhrComesIn(const AppHome& home, double seconds)
{
    storeMeridianUser(home, 0);
    const double now = SystemWallClock().now();
    const double longitude = longitudeOfDhuhrAt(home, now, std::ceil((now + seconds) / 60) * 60);
    storeMeridianUser(home, longitude);
    return longitude;
}

// The environment with a reverse geocoder on loopback that names every place "Meridian".
QProcessEnvironment withGeocoder(const AppHome& home, testing::LoopbackHttpServer& geocoder)
{
    testing::LoopbackHttpServer::Response place;
    place.body = R"({"address": {"city": "Meridian"}})";
    geocoder.script("GET", "/reverse", place);
    auto environment = home.environment();
    environment.insert("ZELMOR_GEOCODER_BASE_URL", QString::fromStdString(geocoder.baseUrl()));
    return environment;
}

// The pill at rest: black down to its bottom, and no further.
bool idleFormShown(const PanelPoints& points)
{
    const QRect pill = points.idlePill();
    return isDark({pill.center().x(), pill.bottom() - 2}) && !isDark({pill.center().x(), pill.bottom() + 4});
}

// The lines of standard error that are not the application's own log, which goes there when no
// journal listens: what the libraries under it printed.
std::vector<std::string> foreignLines(const QByteArray& standardError)
{
    std::vector<std::string> lines;
    for (const QByteArray& line : standardError.split('\n'))
        if (!line.isEmpty() && !line.startsWith("[com.zelmor.prayer:"))
            lines.push_back(line.toStdString());
    return lines;
}

bool clickAt(const QPoint& point)
{
    return warpPointer(point.x(), point.y()) && click();
}

// Clicks the menu entry whose first word tesseract reads in `area`, once a menu shows it.
bool chooseInMenu(const QRect& area, const std::string& word)
{
    std::optional<QRect> found;
    return pollUntil([&] { return (found = findWord(grabScreen(area), word)).has_value(); }, 10'000)
        && clickAt(area.topLeft() + found->center());
}

TEST(ReturningUserTest, MinutesBeforeAPrayerThePillNamesItUntilIPrayed)
{
    const auto backdrop = showBackdrop();
    AppHome home;
    const double longitude = settleWhereDhuhrComesIn(home, 210);
    const double start = SystemWallClock().now();
    const PrayerInfo next = nextPrayer(home, start, longitude);
    ASSERT_EQ(next.id, PrayerInfo::Kind::dhuhr) << "at longitude " << longitude;
    ASSERT_GE(next.time - start, 180);
    ASSERT_LE(next.time - start, 270);
    testing::LoopbackHttpServer geocoder;
    AppProcess app(withGeocoder(home, geocoder));
    PanelPoints points;

    // Within the last five minutes the pill holds its hover form and names the prayer.
    std::string line;
    EXPECT_TRUE(pollUntil([&] {
        line = readLine(grabScreen(points.hoverPillLine()));
        return line.starts_with("Dhuhr in ");
    })) << "read \"" << line << "\"";

    ASSERT_TRUE(openPanel(points));
    std::string label;
    EXPECT_TRUE(pollUntil([&] {
        label = readLine(grabScreen(points.prayedLabel()));
        return label.ends_with("prayed Fajr");
    })) << "read \"" << label << "\"";
    // "I prayed" ends the reminder: the panel closes to the idle pill.
    ASSERT_TRUE(clickAt(points.prayedButton()));
    EXPECT_TRUE(pollUntil([&] { return !panelShown(points) && idleFormShown(points); }));

    app.terminate();
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.standardError().toStdString();
}

TEST(ReturningUserTest, ThePanelsTabsSwitchPagesAndItsMenuSetsTheClockAndQuits)
{
    const auto backdrop = showBackdrop();
    AppHome home;
    // Half an hour after Dhuhr: the panel's first page names it and no reminder comes for hours.
    const double longitude = settleWhereDhuhrComesIn(home, -1800);
    testing::LoopbackHttpServer geocoder;
    AppProcess app(withGeocoder(home, geocoder));
    PanelPoints points;
    ASSERT_TRUE(pollUntil([&] { return idleFormShown(points); }));
    ASSERT_TRUE(openPanel(points));

    std::string text;
    EXPECT_TRUE(pollUntil([&] { return (text = readLine(grabScreen(points.headline()))) == "Dhuhr"; }))
        << "read \"" << text << "\"";
    ASSERT_TRUE(clickAt(points.allPrayersTab()));
    EXPECT_TRUE(pollUntil([&] {
        return (text = readLine(grabScreen(points.firstDetailRow()))) == fajrRow(home, longitude, false);
    })) << "read \"" << text << "\"";
    ASSERT_TRUE(clickAt(points.nowTab()));
    EXPECT_TRUE(pollUntil([&] { return (text = readLine(grabScreen(points.headline()))) == "Dhuhr"; }))
        << "read \"" << text << "\"";

    // The settings menu and its submenus open below and right of the "…" button.
    const QRect ellipsis = points.ellipsisButton();
    const QRect menus(ellipsis.bottomLeft(), QGuiApplication::primaryScreen()->geometry().bottomRight());
    ASSERT_TRUE(clickAt(ellipsis.center()));
    ASSERT_TRUE(chooseInMenu(menus, "Display"));
    ASSERT_TRUE(chooseInMenu(menus, "24-Hour"));
    EXPECT_TRUE(pollUntil([&] { return StoredSettings(home)->use24HourClock(); }));
    // The detail page follows the setting.
    ASSERT_TRUE(clickAt(points.allPrayersTab()));
    EXPECT_TRUE(pollUntil([&] {
        return (text = readLine(grabScreen(points.firstDetailRow()))) == fajrRow(home, longitude, true);
    })) << "read \"" << text << "\"";

    // The panel played its video (FFmpeg probing for hardware decoders, Qt converting frames)
    // and left no line of a library on the terminal. Read before quitting: a sanitizer build
    // reports at exit.
    const QByteArray whileOpen = app.standardError();
    EXPECT_EQ(foreignLines(whileOpen), std::vector<std::string>{}) << whileOpen.toStdString();

    ASSERT_TRUE(clickAt(ellipsis.center()));
    ASSERT_TRUE(chooseInMenu(menus, "Quit"));
    ASSERT_TRUE(app.waitForExit());
    EXPECT_TRUE(app.exitedNormally());
    EXPECT_EQ(app.exitCode(), 0) << app.standardError().toStdString();
}

// Window managers warp the pointer and remote-desktop tools move it without a motion event of
// the device: a click that comes straight after, with no hover seen, still reaches the pill.
TEST(ReturningUserTest, AClickStraightAfterAWarpOntoThePillOpensThePanel)
{
    const auto backdrop = showBackdrop();
    AppHome home;
    settleWhereDhuhrComesIn(home, -1800);  // no reminder for hours: the pill rests
    testing::LoopbackHttpServer geocoder;
    AppProcess app(withGeocoder(home, geocoder));
    PanelPoints points;
    ASSERT_TRUE(pollUntil([&] { return idleFormShown(points); }));

    const QPoint pill = points.idlePill().center();
    ASSERT_TRUE(warpPointer(pill.x(), pill.y()));
    ASSERT_TRUE(click());
    EXPECT_TRUE(pollUntil([&] { return panelShown(points); }, 10'000));

    app.terminate();
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.standardError().toStdString();
}

}  // namespace
}  // namespace zelmor::e2e
