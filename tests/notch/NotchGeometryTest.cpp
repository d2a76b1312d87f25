#include "notch/NotchGeometry.h"
#include "notch/NotchLayout.h"

#include <gtest/gtest.h>

using namespace zelmor;

TEST(NotchGeometry, HousingBetweenTheAuxiliaryAreasElseTheVirtualNotch)
{
    const Rect frame{0, 0, 1000, 800};
    const Rect left{0, 0, 100, 32}, right{300, 0, 700, 32};
    const struct {
        const char* name;
        ScreenDescription screen;
        NotchGeometry expected;
    } cases[] = {
        {"inset and both areas", {"built-in", frame, 32, left, right}, {{100, 0, 200, 32}, true}},
        {"no inset", {"built-in", frame, 0, left, right}, {{400, 4, 200, 32}, false}},
        {"inset, left area only", {"built-in", frame, 32, left, std::nullopt}, {{400, 4, 200, 32}, false}},
        {"inset, right area only", {"built-in", frame, 32, std::nullopt, right}, {{400, 4, 200, 32}, false}},
        {"second screen right of the first", {"HDMI-1", {1920, 120, 2560, 1440}, 0, {}, {}},
         {{3100, 124, 200, 32}, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotchGeometry(c.screen), c.expected);
    }
}

TEST(NotchLayout, PanelAndPopoverSizes)
{
    EXPECT_EQ(NotchLayout::panelWidth, 375);
    EXPECT_EQ(NotchLayout::panelHeight, 352);
    EXPECT_EQ(NotchLayout::popoverHeight, 321) << "the popover is shorter than the panel";
}
