/*
 * Tests trayClickPoint, which decides where a tray icon was clicked from the point the tray host
 * handed over, the pointer position, and each screen's frame and work area. Table cases, each
 * labelled by the desktop it describes, run against one 1280 by 800 screen with a top bar, a
 * bottom panel or no known work area. A second test uses two side-by-side screens to show that a
 * point is judged only by the bars of the screen it lies on.
 */
#include "platform/desktop/TrayClickPoint.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmor;

namespace {

// Only the frame and work area vary between tests; the other fields stay empty.
ScreenDescription screen(const Rect& frame, std::optional<Rect> workArea)
{
    return {"screen", frame, 0, std::nullopt, std::nullopt, workArea};
}

const Rect screenFrame{0, 0, 1280, 800};
// A 25 px bar along the top, and a 44 px panel along the bottom (800 minus 756).
const Rect belowTopBar{0, 25, 1280, 775};
const Rect aboveBottomPanel{0, 0, 1280, 756};

struct Case {
    const char* desktop;
    std::optional<Point> handed;
    std::optional<Point> pointer;
    std::optional<Rect> workArea;
    std::optional<Point> expected;
};

TEST(TrayClickPoint, TheHostsPointCountsOnlyWhereItCanBeTheIcons)
{
    // With a pointer, the first case's handed point at the far left edge gives way to the pointer,
    // while the next two keep handed points lying within about 25 px of it. Without a pointer, a
    // handed point is kept in a bar's area, on the work area's edge, or when no work area is
    // known. It is dropped inside the work area or off every screen.
    const Case cases[] = {
        {"MATE: x 0 and the panel's height, the pointer on the icon", Point{0, 25}, Point{1257, 12}, belowTopBar,
         Point{1257, 12}},
        {"Xfce: the icon's corner beside the pointer", Point{1240, 0}, Point{1250, 12}, belowTopBar, Point{1240, 0}},
        {"LXQt: the click's point below the pointer", Point{1000, 30}, Point{1010, 10}, belowTopBar,
         Point{1000, 30}},
        {"a host that tells no place, the pointer on the icon", std::nullopt, Point{1250, 12}, belowTopBar,
         Point{1250, 12}},
        {"XWayland, Plasma's panel at the bottom", Point{1100, 780}, std::nullopt, aboveBottomPanel,
         Point{1100, 780}},
        {"XWayland, swaybar's point where no bar is known", Point{1270, 20}, std::nullopt, std::nullopt,
         Point{1270, 20}},
        {"XWayland, below a top bar's reach", Point{640, 400}, std::nullopt, belowTopBar, std::nullopt},
        {"XWayland, on the work area's edge beside the bar", Point{0, 25}, std::nullopt, belowTopBar, Point{0, 25}},
        {"XWayland, a host that tells no place", std::nullopt, std::nullopt, belowTopBar, std::nullopt},
        {"XWayland, off every screen", Point{1400, 10}, std::nullopt, belowTopBar, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::vector<ScreenDescription> screens{screen(screenFrame, c.workArea)};
        EXPECT_EQ(trayClickPoint({c.handed, c.pointer}, screens), c.expected) << c.desktop;
    }
}

TEST(TrayClickPoint, EachScreenIsJudgedByItsOwnBars)
{
    const std::vector<ScreenDescription> screens{
        screen(screenFrame, screenFrame),
        screen({1280, 0, 1280, 800}, Rect{1280, 30, 1280, 770}),
    };
    // The right screen's top 30 px bar takes y 10, but y 400 lies in its work area. On the left
    // screen the work area equals the frame, so any point there is kept.
    EXPECT_EQ(trayClickPoint({Point{2500, 10}, std::nullopt}, screens), (Point{2500, 10}));
    EXPECT_EQ(trayClickPoint({Point{1500, 400}, std::nullopt}, screens), std::nullopt);
    EXPECT_EQ(trayClickPoint({Point{600, 400}, std::nullopt}, screens), (Point{600, 400})) << "no bar on the left";
}

}  // namespace
