/*
 * Checks DockPlacement's verdict on where the window manager put the notch window. asked() records
 * the requested rectangle, and placed() compares the window rectangle and its frame against it,
 * answering honoured, inFlight or refused. Each case first asks for the pill and sees it honoured,
 * then asks for the panel and judges one reported placement.
 */
#include "notch/DockPlacement.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmor;

namespace {

using Verdict = DockPlacement::Verdict;

// The idle pill's window and the open panel's, on a 1280 x 800 screen.
constexpr Rect pill{470, 0, 340, 44};
// Pill and panel differ in both position and size, so a move without the resize can be told apart
// from a finished placement.
constexpr Rect panel{452, 4, 375, 352};

TEST(DockPlacement, WhatTheWindowManagerDoesWithAWindowThatGrewFromThePillToThePanel)
{
    // Honoured covers three cases: the requested rectangle, the same rectangle off by about a
    // pixel, and the earlier request still standing. inFlight covers a move without the resize, or
    // a frame lagging behind the resized window. Anything else is refused, including a frame
    // larger than the window or placed elsewhere.
    const struct {
        const char* name;
        Rect window;
        Rect frame;
        Verdict verdict;
    } cases[] = {
        {"as asked, unframed", panel, panel, Verdict::honoured},
        {"as asked, a pixel off by a fractional scale", {451, 4, 376, 352}, {451, 4, 376, 352}, Verdict::honoured},
        {"where it was, the request not answered yet", pill, pill, Verdict::honoured},
        {"moved, not resized yet", {452, 4, 340, 44}, {452, 4, 340, 44}, Verdict::inFlight},
        {"resized, its frame not yet", panel, {452, 4, 340, 44}, Verdict::inFlight},
        {"a dock area across the screen", {0, 0, 1280, 352}, {0, 0, 1280, 352}, Verdict::refused},
        {"a spot of its own", {32, 32, 375, 352}, {32, 32, 375, 352}, Verdict::refused},
        {"below a bar, with a border", {453, 22, 375, 352}, {452, 21, 377, 354}, Verdict::refused},
        {"in place, with a border", panel, {451, 3, 377, 354}, Verdict::refused},
        {"in place under a title bar", panel, {452, -14, 375, 370}, Verdict::refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DockPlacement placement;
        placement.asked(pill);
        ASSERT_EQ(placement.placed(pill, pill), Verdict::honoured);
        placement.asked(panel);
        EXPECT_EQ(placement.placed(c.window, c.frame), c.verdict);
    }
}

TEST(DockPlacement, AnAnsweredRequestIsNoLongerInFlight)
{
    DockPlacement placement;
    placement.asked(pill);
    placement.asked(panel);
    // Both requests are still outstanding, so a late answer to the pill is still honoured.
    EXPECT_EQ(placement.placed(pill, pill), Verdict::honoured) << "answered late";
    EXPECT_EQ(placement.placed(panel, panel), Verdict::honoured);
    // Once the panel request has been answered, the pill's place is no longer accepted.
    EXPECT_EQ(placement.placed(pill, pill), Verdict::refused) << "put back where it no longer asks to be";
}

}  // namespace
