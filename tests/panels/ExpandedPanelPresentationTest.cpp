/*
 * Checks the expanded panel's presentation rules: the footer's place and fallback lines, the
 * update pill, which tab is selected and which tab emits a detail toggle, how the two pages fade
 * and slide with the detail progress, and which time zone the dates use. Each test builds an
 * Inputs value through the helpers, passes it to the static make, and reads plain fields from the
 * result, so no model or executor is involved. The last two tests check the ellipsis menu button's
 * geometry: when its circle shows, and where its hit area, circle and three dots lie.
 */
#include "panels/EllipsisMenuButtonStyle.h"
#include "panels/ExpandedPanelPresentation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zelmor {
namespace {

using Inputs = ExpandedPanelPresentation::Inputs;

// Both zones are resolved once for the whole file. The dates test needs two zones whose calendar
// day differs at the same instant.
const TimeZone berlin = TimeZone::named("Europe/Berlin").value();
const TimeZone tokyo = TimeZone::named("Asia/Tokyo").value();

// Turns a wall-clock time in March 2025 in the given zone into the instant that make takes as now.
// Seconds are always zero.
double at(const TimeZone& zone, int day, int hour, int minute)
{
    return Calendar::gregorian(zone).date({2025, 3, day, hour, minute, 0}).value();
}

// Noon of 7 March in Berlin, idle, nothing known.
Inputs inputs(double now = at(berlin, 7, 12, 0), const TimeZone& machineZone = berlin)
{
    // Only now and machineZone are set, and every other field keeps its default, so each test sets
    // just the input it varies.
    Inputs made;
    made.now = now;
    made.machineZone = machineZone;
    return made;
}

// Shortcut for the tab tests, where only the notch state differs from the default inputs.
ExpandedPanelPresentation inState(NotchState state)
{
    Inputs made = inputs();
    made.state = state;
    return ExpandedPanelPresentation::make(made);
}

TEST(ExpandedPanelPresentation, FooterReadsDashWithoutAPlaceAndAddsTheFallbackLine)
{
    Inputs input = inputs();
    auto presentation = ExpandedPanelPresentation::make(input);
    // With no place name the footer shows a dash rather than an empty line, and no fallback line
    // is produced.
    EXPECT_EQ(presentation.locationLine, "—");
    EXPECT_FALSE(presentation.fallbackLine);

    input.locationName = "Berlin";
    // The fallback line appears together with the cached-fallback flag, and the name itself is
    // shown as given.
    input.isUsingCachedLocationFallback = true;
    presentation = ExpandedPanelPresentation::make(input);
    EXPECT_EQ(presentation.locationLine, "Berlin");
    EXPECT_EQ(presentation.fallbackLine, "Location off · Choose a location");
}

// A stored name may be of any length; the footer is laid out for every frame, so it shows a
// sane part of it.
TEST(ExpandedPanelPresentation, ALongPlaceNameIsShownCutWithAnEllipsis)
{
    const std::string twoHundredAccented = [] {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "é";
        return text;
    }();
    // Each pair is a stored name and the expected footer. The cut is at 200 characters counted as
    // UTF-8 code points, not bytes: 200 two-byte 'é' (400 bytes) stay whole, and a 201st is
    // replaced by the ellipsis. The last row puts 100 bytes of 0xff, which form no valid sequence,
    // after 150 ASCII letters. Each such byte counts as one character, so 150 + 50 = 200 are kept.
    const std::vector<std::pair<std::string, std::string>> cases{
        {std::string(200, 'x'), std::string(200, 'x')},
        {std::string(201, 'x'), std::string(200, 'x') + "…"},
        {std::string(1 << 20, 'x'), std::string(200, 'x') + "…"},
        {twoHundredAccented, twoHundredAccented},
        {twoHundredAccented + "é", twoHundredAccented + "…"},
        {std::string(150, 'x') + std::string(100, '\xff'), std::string(150, 'x') + std::string(50, '\xff') + "…"},
    };
    for (const auto& [name, shown] : cases) {
        Inputs input = inputs();
        input.locationName = name;
        // Streaming the byte count names the failing row without printing a megabyte-long name.
        EXPECT_EQ(ExpandedPanelPresentation::make(input).locationLine, shown) << name.size() << " bytes";
    }
}

TEST(ExpandedPanelPresentation, UpdatePillOnlyWhileAnUpdateIsAvailable)
{
    Inputs input = inputs();
    EXPECT_FALSE(ExpandedPanelPresentation::make(input).showsUpdatePill);
    input.updateAvailable = true;
    EXPECT_TRUE(ExpandedPanelPresentation::make(input).showsUpdatePill);
}

// One row per notch state: whether the Now tab is drawn selected, and whether each tab carries an
// event.
struct TabCase {
    NotchState state;
    bool nowSelected;
    bool nowActs;
    bool allPrayersActs;
};

class TabActions : public testing::TestWithParam<TabCase> {};

TEST_P(TabActions, OnlyTheUnselectedTabTogglesTheDetail)
{
    // An event, when present, is always a ToggleDetail. The selected tab carries none, so clicking
    // the page already shown sends nothing.
    const auto presentation = inState(GetParam().state);
    EXPECT_EQ(presentation.isNowSelected, GetParam().nowSelected);
    EXPECT_EQ(presentation.onNow.has_value(), GetParam().nowActs);
    EXPECT_EQ(presentation.onAllPrayers.has_value(), GetParam().allPrayersActs);
    for (const auto& event : {presentation.onNow, presentation.onAllPrayers}) {
        if (event)
            EXPECT_TRUE(std::holds_alternative<NotchViewModel::ToggleDetail>(*event));
    }
}

// Onboarding behaves like expanded, with Now selected and only All Prayers toggling. In
// expandedDetail the roles swap.
INSTANTIATE_TEST_SUITE_P(States, TabActions,
                         testing::Values(TabCase{NotchState::expanded, true, false, true},
                                         TabCase{NotchState::expandedDetail, false, true, false},
                                         TabCase{NotchState::onboarding, true, false, true}));

TEST(ExpandedPanelPresentation, PagesFadeAndSlideWithTheDetailProgress)
{
    // At progress 0 the Now page is opaque and in place, and the detail page is hidden 40 to the
    // right. At progress 1 the Now page has slid 40 to the left and faded out.
    EXPECT_EQ(ExpandedPanelPresentation::nowPage(0), (PagePlacement{1, 0}));
    EXPECT_EQ(ExpandedPanelPresentation::detailPage(0), (PagePlacement{0, 40}));
    EXPECT_EQ(ExpandedPanelPresentation::nowPage(1), (PagePlacement{0, -40}));
    EXPECT_EQ(ExpandedPanelPresentation::detailPage(1), (PagePlacement{1, 0}));
    // A spring overshooting its target keeps both opacities within 0 and 1.
    EXPECT_EQ(ExpandedPanelPresentation::nowPage(1.05).opacity, 0);
    EXPECT_EQ(ExpandedPanelPresentation::detailPage(1.05).opacity, 1);
    // The offset is not clamped: the detail page's offsetX is 40 × (1 − 1.05) = −2, while only the
    // opacities are held to 0 and 1.
    EXPECT_DOUBLE_EQ(ExpandedPanelPresentation::detailPage(1.05).offsetX, -2);
}

TEST(ExpandedPanelPresentation, DatesFollowTheMachinesZoneNotTheLocations)
{
    // 23:30 on 7 March in Berlin is already 8 March in Tokyo.
    const double lateEvening = at(berlin, 7, 23, 30);
    // The same instant is formatted under two machine zones. No location is set, so only the
    // machine zone can account for the different dates.
    const Inputs inBerlin = inputs(lateEvening, berlin);
    const Inputs inTokyo = inputs(lateEvening, tokyo);
    EXPECT_EQ(ExpandedPanelPresentation::make(inBerlin).gregorianDate, DateFormatter("MMM d, yyyy", berlin).string(lateEvening));
    EXPECT_NE(ExpandedPanelPresentation::make(inBerlin).gregorianDate, ExpandedPanelPresentation::make(inTokyo).gregorianDate);
    // The Hijri text is also built in the machine zone, so it is compared with the helper called
    // on the same instant and zone.
    EXPECT_EQ(ExpandedPanelPresentation::make(inTokyo).hijriDate, hijriDateText(lateEvening, tokyo));
}

TEST(EllipsisMenuButtonStyle, CircleOnlyWhileHoveredOrPressedOverAWholeSquareHitArea)
{
    // A default style is neither hovered nor pressed. showsCircle takes the pressed flag as its
    // argument and shows the circle when either flag is true.
    EllipsisMenuButtonStyle style;
    EXPECT_FALSE(style.showsCircle(false));
    EXPECT_TRUE(style.showsCircle(true));
    style.isHovered = true;
    EXPECT_TRUE(style.showsCircle(false));
    // The 40 × 40 hit area covers the whole square, so presses in the corners outside the 28-wide
    // circle still count. The circle is inset 6 on every side: 6 + 28 + 6 = 40.
    EXPECT_EQ(style.hitArea(), (Rect{0, 0, 40, 40}));
    EXPECT_EQ(style.circle(), (Rect{6, 6, 28, 28}));
}

TEST(EllipsisMenuButtonStyle, ThreeDotsCentredInTheCircle)
{
    const EllipsisMenuButtonStyle style;
    const auto dots = style.dots();
    // Dots are 3 wide with 6 between their origins, so the row spans 12.5 to 27.5. Its centre, 20,
    // and the dots' vertical centre, 18.5 + 1.5 = 20, both match the circle's centre, 6 + 14 = 20.
    EXPECT_EQ(dots[0], (Rect{12.5, 18.5, 3, 3}));
    EXPECT_EQ(dots[1], (Rect{18.5, 18.5, 3, 3}));
    EXPECT_EQ(dots[2], (Rect{24.5, 18.5, 3, 3}));
    EXPECT_EQ(dots[2].maxX() - dots[0].x, 15);
}

}  // namespace
}  // namespace zelmor
