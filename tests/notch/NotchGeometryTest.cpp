/*
 * Checks where the notch view is placed on a screen and the fixed panel sizes. Each case builds a
 * screen description and compares the whole computed geometry, including whether it sits in a
 * hardware housing.
 */
#include "notch/NotchGeometry.h"
#include "notch/NotchLayout.h"

#include <gtest/gtest.h>

using namespace zelmor;

TEST(NotchGeometry, HousingBetweenTheAuxiliaryAreasElseTheVirtualNotch)
{
    const Rect frame{0, 0, 1000, 800};
    // The two areas leave a 200 px gap from x 100 to x 300. With a 32 px inset that gap is the
    // housing, {100, 0, 200, 32}. In every other case a 200 × 32 virtual notch is centred on the
    // frame: (1000 − 200) / 2 = 400, and it sits 4 px below the frame top, or below the top of a
    // non-empty work area (32 + 4 = 36). On the second screen that gives 1920 + (2560 − 200) / 2 =
    // 3100 and 120 + 4 = 124.
    const Rect left{0, 0, 100, 32}, right{300, 0, 700, 32};
    const struct {
        const char* name;
        ScreenDescription screen;
        NotchGeometry expected;
    } cases[] = {
        {"inset and both areas", {"built-in", frame, 32, left, right, {}}, {{100, 0, 200, 32}, true}},
        {"no inset", {"built-in", frame, 0, left, right, {}}, {{400, 4, 200, 32}, false}},
        {"inset, left area only", {"built-in", frame, 32, left, std::nullopt, {}}, {{400, 4, 200, 32}, false}},
        {"inset, right area only", {"built-in", frame, 32, std::nullopt, right, {}}, {{400, 4, 200, 32}, false}},
        {"second screen right of the first", {"HDMI-1", {1920, 120, 2560, 1440}, 0, {}, {}, {}},
         {{3100, 124, 200, 32}, false}},
        {"a 32 px top bar: below it", {"eDP-1", frame, 0, {}, {}, Rect{0, 32, 1000, 768}}, {{400, 36, 200, 32}, false}},
        {"a second screen with a bar", {"HDMI-1", {1920, 120, 2560, 1440}, 0, {}, {}, Rect{1920, 152, 2560, 1408}},
         {{3100, 156, 200, 32}, false}},
        {"a second screen whose work area is all of it", {"HDMI-1", {1920, 120, 2560, 1440}, 0, {}, {},
                                                          Rect{1920, 120, 2560, 1440}},
         {{3100, 124, 200, 32}, false}},
        {"a dock at the left: still the screen's centre", {"eDP-1", frame, 0, {}, {}, Rect{64, 32, 936, 768}},
         {{400, 36, 200, 32}, false}},
        {"an empty work area counts as none", {"eDP-1", frame, 0, {}, {}, Rect{0, 32, 0, 0}}, {{400, 4, 200, 32}, false}},
        {"a housing stays at the frame's top", {"built-in", frame, 32, left, right, Rect{0, 32, 1000, 768}},
         {{100, 0, 200, 32}, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole geometry, so the rectangle and the housing flag must both match.
        EXPECT_EQ(NotchGeometry(c.screen), c.expected);
    }
}

TEST(NotchLayout, PanelAndPopoverSizes)
{
    EXPECT_EQ(NotchLayout::panelWidth, 375);
    EXPECT_EQ(NotchLayout::panelHeight, 352);
    EXPECT_EQ(NotchLayout::popoverHeight, 321) << "the popover is shorter than the panel";
}
