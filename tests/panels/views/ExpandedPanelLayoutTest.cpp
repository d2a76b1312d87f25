/*
 * Pins the pure geometry for the update pill's dot and label and for the four footer text cells.
 * The round inputs let each rect be traced by hand.
 */
#include "panels/views/ExpandedPanelLayout.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

TEST(ExpandedPanelLayout, ThePillsDotAndLabelSitInsideItsInsets)
{
    // For a pill at x 100, y 20, 120 wide and 26 high, the dot is at 100 + 10 and y 20 + (26 − 5)
    // / 2 = 30.5. The label starts at 110 + 5 + 5 = 120 and ends 10 short of 220, so it is 90
    // wide.
    const UpdatePillLayout inside = layoutUpdatePill({100, 20, 120, 26});
    EXPECT_EQ(inside.dot, (Rect{110, 30.5, 5, 5})) << "10 in, centred on the pill";
    EXPECT_EQ(inside.label, (Rect{120, 20, 90, 26})) << "5 after the dot, 10 before the end";
}

TEST(ExpandedPanelLayout, FooterColumnsSplitTheWidthAndEndAboveTheBottom)
{
    // With 20 on each side, the 360 of width splits into two columns of 180, at 20 and 200. The
    // lower line sits at 300 − 20 − 14 = 266, and the upper one at 266 − 14 − 6 = 246.
    const ExpandedFooterLayout footer = layoutExpandedFooter({400, 300}, 14, 20, 20, 6);
    EXPECT_EQ(footer.lowerLeft, (Rect{20, 266, 180, 14}));
    EXPECT_EQ(footer.upperLeft, (Rect{20, 246, 180, 14})) << "one line and the spacing above";
    EXPECT_EQ(footer.lowerRight, (Rect{200, 266, 180, 14}));
    EXPECT_EQ(footer.upperRight, (Rect{200, 246, 180, 14}));
}

}  // namespace
}  // namespace zelmor
