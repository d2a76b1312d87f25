/*
 * Checks that trayCorner returns a zero-sized rectangle at the work area's edge beside the
 * thickest bar. A table of desktop layouts covers bars on each side, a tie and no bar at all.
 */
#include "platform/desktop/TrayCorner.h"

#include <gtest/gtest.h>

using namespace zelmor;

namespace {

struct Case {
    const char* desktop;
    Rect workArea;
    Rect expected;
};

TEST(TrayCorner, FarEndOfTheWidestBar)
{
    const Rect screen{0, 0, 1280, 800};
    // Bar sizes follow from the work area. A top bar of 28 and a dock of 800 - 28 - 720 = 52 pick
    // the bottom edge at y 748. Two bars of 30 tie, and the top one wins. With no bar the corner
    // is the screen's top right.
    const Case cases[] = {
        {"a panel at the bottom", {0, 0, 1280, 756}, {1280, 756, 0, 0}},
        {"a bar at the top", {0, 28, 1280, 772}, {1280, 28, 0, 0}},
        {"a top bar and a wider dock below", {0, 28, 1280, 720}, {1280, 748, 0, 0}},
        {"a top bar and a bottom bar alike", {0, 30, 1280, 740}, {1280, 30, 0, 0}},
        {"a dock on the left", {64, 0, 1216, 800}, {64, 800, 0, 0}},
        {"a bar on the right", {0, 0, 1232, 800}, {1232, 800, 0, 0}},
        {"no bar", {0, 0, 1280, 800}, {1280, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trayCorner(screen, c.workArea), c.expected) << c.desktop;
}

TEST(TrayCorner, AScreenRightOfAnotherKeepsItsOwnCoordinates)
{
    EXPECT_EQ(trayCorner({1920, 0, 1280, 800}, {1920, 0, 1280, 760}), (Rect{3200, 760, 0, 0}));
}

}  // namespace
