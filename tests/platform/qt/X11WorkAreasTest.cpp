#include "platform/qt/X11WorkAreas.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zelmor {
namespace {

// A bar's strut along one edge, over [start, end] of it.
X11Strut top(std::uint32_t height, std::uint32_t start, std::uint32_t end)
{
    X11Strut strut;
    strut.top = height;
    strut.topStartX = start;
    strut.topEndX = end;
    return strut;
}

X11Strut bottom(std::uint32_t height, std::uint32_t start, std::uint32_t end)
{
    X11Strut strut;
    strut.bottom = height;
    strut.bottomStartX = start;
    strut.bottomEndX = end;
    return strut;
}

X11Strut left(std::uint32_t width, std::uint32_t start, std::uint32_t end)
{
    X11Strut strut;
    strut.left = width;
    strut.leftStartY = start;
    strut.leftEndY = end;
    return strut;
}

X11Strut right(std::uint32_t width, std::uint32_t start, std::uint32_t end)
{
    X11Strut strut;
    strut.right = width;
    strut.rightStartY = start;
    strut.rightEndY = end;
    return strut;
}

const QRect leftMonitor{0, 0, 1280, 800};
const QRect rightMonitor{1280, 0, 1280, 800};
const QSize sideBySide{2560, 800};
const QRect upperMonitor{0, 0, 1280, 800};
const QRect lowerMonitor{0, 800, 1280, 800};
const QSize stacked{1280, 1600};

struct WorkAreaCase {
    const char* name;
    std::vector<QRect> monitors;
    X11WorkAreaFacts facts;
    std::vector<QRect> workAreas;  // each monitor's
    friend void PrintTo(const WorkAreaCase& c, std::ostream* os) { *os << c.name; }
};

class X11MonitorWorkArea : public ::testing::TestWithParam<WorkAreaCase> {};

TEST_P(X11MonitorWorkArea, EachMonitorHasItsOwn)
{
    const WorkAreaCase& c = GetParam();
    ASSERT_EQ(c.monitors.size(), c.workAreas.size());
    for (size_t i = 0; i < c.monitors.size(); ++i) {
        const QRect area = x11MonitorWorkArea(c.monitors[i], int(c.monitors.size()), c.facts);
        EXPECT_EQ(area, c.workAreas[i]) << "monitor " << i << ": " << area.x() << "," << area.y() << " "
                                        << area.width() << "x" << area.height();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, X11MonitorWorkArea,
    ::testing::Values(
        // GNOME Shell's bar on the left monitor: a rectangle per monitor, one over both as well.
        WorkAreaCase{"publishedPerMonitor",
                     {leftMonitor, rightMonitor},
                     {{{0, 32, 1280, 768}, {1280, 0, 1280, 800}}, QRect(0, 32, 2560, 768), {}, sideBySide},
                     {{0, 32, 1280, 768}, rightMonitor}},
        // MATE lists the primary (right) monitor first, its panel there.
        WorkAreaCase{"publishedPerMonitorInAnotherOrder",
                     {leftMonitor, rightMonitor},
                     {{{1280, 25, 1280, 751}, {0, 0, 1280, 800}}, QRect(0, 25, 2560, 751), {top(25, 1280, 2559)}, sideBySide},
                     {leftMonitor, {1280, 25, 1280, 751}}},
        // xfwm4 and openbox publish one rectangle over both: the struts tell which monitor the panel is on.
        WorkAreaCase{"oneOverBothPanelOnTheLeft",
                     {leftMonitor, rightMonitor},
                     {{}, QRect(0, 29, 2560, 771), {top(29, 0, 1279)}, sideBySide},
                     {{0, 29, 1280, 771}, rightMonitor}},
        WorkAreaCase{"oneOverBothPanelOnTheRightOnly",
                     {leftMonitor, rightMonitor},
                     {{}, QRect(0, 29, 2560, 771), {top(29, 1280, 2559)}, sideBySide},
                     {leftMonitor, {1280, 29, 1280, 771}}},
        WorkAreaCase{"oneOverBothPanelAcrossBoth",
                     {leftMonitor, rightMonitor},
                     {{}, QRect(0, 29, 2560, 771), {top(29, 0, 2559)}, sideBySide},
                     {{0, 29, 1280, 771}, {1280, 29, 1280, 771}}},
        WorkAreaCase{"oneOverBothNoBarFound",
                     {leftMonitor, rightMonitor},
                     {{}, QRect(0, 29, 2560, 771), {}, sideBySide},
                     {{0, 29, 1280, 771}, {1280, 29, 1280, 771}}},
        // The lower monitor primary, the panel at its top: its strut counts from the X screen's top
        // and reserves the upper monitor whole.
        WorkAreaCase{"stackedPanelOnTheLower",
                     {upperMonitor, lowerMonitor},
                     {{}, QRect(0, 829, 1280, 771), {top(829, 0, 1279)}, stacked},
                     {upperMonitor, {0, 829, 1280, 771}}},
        WorkAreaCase{"stackedNoBarFound",
                     {upperMonitor, lowerMonitor},
                     {{}, QRect(0, 829, 1280, 771), {}, stacked},
                     {upperMonitor, {0, 829, 1280, 771}}},
        WorkAreaCase{"stackedPanelsOnBoth",
                     {upperMonitor, lowerMonitor},
                     {{}, QRect(0, 829, 1280, 742), {top(29, 0, 1279), top(829, 0, 1279), bottom(29, 0, 1279)}, stacked},
                     {{0, 29, 1280, 771}, {0, 829, 1280, 742}}},
        // Monitors of different heights: a bottom panel on the shorter one reserves from the X screen's bottom.
        WorkAreaCase{"bottomPanelOnTheShorterMonitor",
                     {leftMonitor, {1280, 0, 1920, 1080}},
                     {{}, QRect(0, 0, 3200, 770), {bottom(310, 0, 1279)}, {3200, 1080}},
                     {{0, 0, 1280, 770}, {1280, 0, 1920, 1080}}},
        WorkAreaCase{"docksAtTheInnerAndOuterEdgesOfTheRightMonitor",
                     {leftMonitor, rightMonitor},
                     {{}, QRect(0, 0, 2560, 800), {left(1320, 0, 799), right(40, 0, 799)}, sideBySide},
                     {leftMonitor, {1320, 0, 1200, 800}}},
        WorkAreaCase{"oneMonitorPublished",
                     {leftMonitor},
                     {{}, QRect(0, 29, 1280, 771), {top(20, 0, 1279)}, {1280, 800}},
                     {{0, 29, 1280, 771}}},
        // xfwm4 published the whole monitor as the other one went, before the panel moved onto this
        // one and reserved its top, and nothing after.
        WorkAreaCase{"oneMonitorPublishedBeforeThePanelCame",
                     {leftMonitor},
                     {{}, QRect(0, 0, 1280, 800), {top(30, 0, 1279)}, sideBySide},
                     {{0, 30, 1280, 770}}},
        WorkAreaCase{"publishedPerMonitorBeforeThePanelCame",
                     {leftMonitor, rightMonitor},
                     {{leftMonitor, rightMonitor}, QRect(0, 0, 2560, 800), {top(30, 1280, 2559)}, sideBySide},
                     {leftMonitor, {1280, 30, 1280, 770}}},
        // Another program's values beyond X11's coordinates: what they would reserve is nothing.
        WorkAreaCase{"strutsBeyondAnyScreen",
                     {leftMonitor},
                     {{}, std::nullopt,
                      {top(0x80000000, 0, 0xffffffff), bottom(0x80000000, 0, 0xffffffff), left(0xffffffff, 0, 0xffffffff),
                       right(0x80000001, 0x80000000, 0xffffffff)},
                      {1280, 800}},
                     {leftMonitor}},
        // i3, awesome, herbstluftwm: nothing published, the bars' struts alone.
        WorkAreaCase{"nothingPublishedBarOnTheRight",
                     {leftMonitor, rightMonitor},
                     {{}, std::nullopt, {top(20, 1280, 2559)}, sideBySide},
                     {leftMonitor, {1280, 20, 1280, 780}}},
        WorkAreaCase{"nothingAtAll", {leftMonitor, rightMonitor}, {{}, std::nullopt, {}, sideBySide}, {leftMonitor, rightMonitor}},
        WorkAreaCase{"publishedLeavingNothingOfTheMonitor",
                     {leftMonitor, rightMonitor},
                     {{{0, 32, 1280, 768}}, QRect(0, 32, 1280, 768), {}, sideBySide},
                     {{0, 32, 1280, 768}, rightMonitor}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelmor
