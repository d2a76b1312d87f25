/*
 * Checks the pure layout and text functions behind the notch's prayer list: how
 * PrayerRow::timeText formats a time, the fonts, colours, separator and thumbnail geometry from
 * layoutPrayerRow, how deviceAlignedHairline snaps to device pixels, which row detailRows
 * highlights, how layoutDetailPage stacks rows, and how the tab bar styles its labels. Rows are
 * built on day 14 in a named zone through the shared test-day helpers, and text widths come from
 * FakeTextMeasurer rather than real fonts.
 */
#include "../NotchTestDays.h"
#include "FakeTextMeasurer.h"
#include "notch/views/NotchTabBar.h"
#include "notch/views/PrayerRow.h"
#include "notch/views/State4DetailView.h"

#include <gtest/gtest.h>

using namespace zelmor;
using namespace zelmor::notchtest;
using viewtest::FakeTextMeasurer;

namespace {

// Two named zones let the last time-text case render an instant in a zone other than the one it
// was built in.
const TimeZone paris = TimeZone::named("Europe/Paris").value();
const TimeZone tokyo = TimeZone::named("Asia/Tokyo").value();

// Builds a Dhuhr row at hour:minute on day 14, shown in the same zone; both flags after the prayer
// start false, so the row is plain and has no thumbnail until a test sets isCurrent or
// showThumbnail.
PrayerRow rowAt(const TimeZone& zone, int hour, int minute, bool use24, bool resolving = false)
{
    return {{Kind::dhuhr, at(zone, 14, hour, minute)}, false, false, zone, resolving, use24};
}

}  // namespace

TEST(PrayerRow, TimeTextTable)
{
    struct Case {
        PrayerRow row;
        const char* text;
    };
    // While resolving, the time reads --:-- whatever the clock format; 0:30 covers both the zero
    // padding of 24-hour times and midnight's hour becoming 12 AM.
    const Case cases[] = {
        {rowAt(paris, 13, 5, true), "13:05"},
        {rowAt(paris, 13, 5, false), "1:05 PM"},
        {rowAt(paris, 0, 30, true), "00:30"},
        {rowAt(paris, 0, 30, false), "12:30 AM"},
        {rowAt(paris, 13, 5, true, true), "--:--"},
        {rowAt(paris, 13, 5, false, true), "--:--"},
        // The same instant written in another zone; the computer's own zone plays no part.
        {{{Kind::dhuhr, at(paris, 14, 13, 5)}, false, false, tokyo, false, true}, "21:05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.row.timeText(), c.text);
}

TEST(PrayerRow, HighlightChangesOnlyFaceAndBrightness)
{
    const FakeTextMeasurer measurer;
    PrayerRow row = rowAt(paris, 13, 5, true);
    // 327 is the row width used throughout; the layout is computed again after isCurrent flips so
    // the two results can be compared field by field.
    const PrayerRowLayout plain = layoutPrayerRow(row, 327, measurer);
    row.isCurrent = true;
    const PrayerRowLayout current = layoutPrayerRow(row, 327, measurer);
    EXPECT_EQ(plain.name.style.fontName, FontName::favoritBook);
    EXPECT_EQ(current.name.style.fontName, FontName::favoritRegular);
    EXPECT_EQ(plain.name.color, Color::white(0.4));
    EXPECT_EQ(current.time.color, Color::white());
    // Separator and height match between plain and current, so highlighting never reflows the
    // list; the sum is 0.5 + 1 + 14 + 14 = 29.5.
    EXPECT_EQ(plain.separator, current.separator);
    EXPECT_EQ(plain.separator, (Rect{0, 0, 327, 0.5}));
    EXPECT_EQ(plain.height, current.height);
    EXPECT_EQ(plain.height, 0.5 + 1 + 14 + 14) << "hairline, 1 below it, the line, 14 below";
    EXPECT_EQ(plain.name.frame.x, 0);
    EXPECT_EQ(plain.time.frame.maxX(), 327) << "times stay right-aligned in one column";
    EXPECT_FALSE(plain.thumbnail);
}

TEST(PrayerRow, ThumbnailTable)
{
    const FakeTextMeasurer measurer;
    for (bool isCurrent : {false, true}) {
        PrayerRow row = rowAt(paris, 13, 5, true);
        row.isCurrent = isCurrent;
        row.showThumbnail = true;
        const PrayerRowLayout layout = layoutPrayerRow(row, 327, measurer);
        ASSERT_TRUE(layout.thumbnail);
        // A highlighted thumbnail grows from 16 to 20 but keeps its right edge at 327 - 72 - 10 =
        // 245, so it grows leftwards, away from the times.
        const double side = isCurrent ? 20 : 16;
        EXPECT_EQ(layout.thumbnail->width, side);
        EXPECT_EQ(layout.thumbnail->maxX(), 327 - 72 - 10) << "10 before a time column of at least 72";
        EXPECT_EQ(layout.thumbnailImage.cornerRadius, isCurrent ? 4.4 : 3.6);
        EXPECT_EQ(layout.thumbnailOpacity, isCurrent ? 1 : 0.3);
    }
}

TEST(PrayerRow, HairlineCoversWholeDevicePixelsTable)
{
    struct Case {
        Rect device;  // the logical hairline mapped to the device
        Rect drawn;
    };
    // Each case traces the snapping: y goes to the row it starts in (42.5 to 42, 63.75 to 63)
    // unless it is only a rounding error short of the next (15.9999999999 to 16), a fractional
    // height rises to whole rows (0.5 and 0.75 to 1, 1.5 to 2), and a fractional width of 490.5
    // widens to 491.
    const Case cases[] = {
        {{0, 10, 327, 0.5}, {0, 10, 327, 1}},            // 1x on a whole pixel
        {{0, 42.5, 327, 0.5}, {0, 42, 327, 1}},          // 1x on a half pixel: the row it starts in
        {{0, 85, 654, 1}, {0, 85, 654, 1}},              // 2x: one device pixel
        {{0, 63.75, 490.5, 0.75}, {0, 63, 491, 1}},      // 1.5x
        {{0, 15.9999999999, 327, 0.5}, {0, 16, 327, 1}}, // a rounding error short of a row
        {{0, 30, 981, 1.5}, {0, 30, 981, 2}},            // 3x: two rows
    };
    for (const Case& c : cases) {
        // Labels a failure with the device y and height, since otherwise the cases print alike.
        SCOPED_TRACE(testing::Message() << c.device.y << " " << c.device.height);
        EXPECT_EQ(deviceAlignedHairline(c.device), c.drawn);
    }
}

TEST(State4DetailView, HighlightTable)
{
    // Sunrise 06:00, Dhuhr 12:30.
    const auto today = day(paris, 14, {{{4, 50}, {6, 0}, {12, 30}, {15, 40}, {18, 50}, {20, 10}}});
    struct Case {
        int hour, minute;
        std::optional<Kind> highlighted;
    };
    // Each prayer stays current until the next, but Sunrise only lasts until the midpoint to
    // Dhuhr: 06:00 to 12:30 is 390 minutes, half is 195, so 09:14 still shows Sunrise and 09:15
    // shows none.
    const Case cases[] = {
        {4, 0, std::nullopt},  // before Fajr: no row, though the headline names Isha
        {5, 0, Kind::fajr},
        {6, 0, Kind::sunrise},
        {9, 14, Kind::sunrise},
        {9, 15, std::nullopt},  // the midpoint: none until Dhuhr
        {12, 29, std::nullopt},
        {12, 30, Kind::dhuhr},
        {21, 0, Kind::isha},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute);
        const PrayerTimelineValues values(today, std::nullopt, at(paris, 14, c.hour, c.minute));
        const auto rows = detailRows(values, paris, false, true);
        ASSERT_EQ(rows.size(), 6u) << "every kind, Sunrise included";
        for (const PrayerRow& row : rows)
            EXPECT_EQ(row.isCurrent, c.highlighted == row.prayer.id) << rawValue(row.prayer.id);
    }
}

TEST(State4DetailView, RowsFollowTheSnapshot)
{
    const FakeTextMeasurer measurer;
    // With no day there is nothing to list; with a day and true as the third argument, every time
    // reads --:--.
    EXPECT_TRUE(detailRows(PrayerTimelineValues(std::nullopt, std::nullopt, at(paris, 14, 9, 0)), paris, false, false)
                    .empty());
    const PrayerTimelineValues values(day(paris, 14), std::nullopt, at(paris, 14, 9, 0));
    const auto rows = detailRows(values, paris, true, false);
    for (const PrayerRow& row : rows)
        EXPECT_EQ(row.timeText(), "--:--");
    // Rows stack from y 10, each at the previous y plus its height, Fajr first and Isha last.
    const auto placed = layoutDetailPage(rows, 327, measurer);
    ASSERT_EQ(placed.size(), 6u);
    EXPECT_EQ(placed[0].y, 10) << "top padding";
    EXPECT_EQ(placed[1].y, 10 + placed[0].layout.height);
    EXPECT_EQ(placed[0].layout.name.text, "Fajr");
    EXPECT_EQ(placed[5].layout.name.text, "Isha");
}

TEST(NotchTabBar, SelectedLabelIsWhiteTheOtherDimmed)
{
    const FakeTextMeasurer measurer;
    for (bool isNowSelected : {true, false}) {
        const NotchTabBarLayout layout = layoutNotchTabBar(isNowSelected, measurer);
        EXPECT_EQ(layout.now.text, "Now");
        EXPECT_EQ(layout.allPrayers.text, "All Prayers");
        EXPECT_EQ(layout.now.style, (TextStyle{FontName::favoritBook, 12}));
        EXPECT_EQ(layout.now.color, Color::white(isNowSelected ? 1 : 0.4));
        EXPECT_EQ(layout.allPrayers.color, Color::white(isNowSelected ? 0.4 : 1));
        // Both labels share one style and only colour marks the selection; the 16-point gap
        // between them stays whichever tab is selected.
        EXPECT_EQ(layout.allPrayers.frame.x - layout.now.frame.maxX(), 16);
    }
}
