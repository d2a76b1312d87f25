#include "platform/desktop/WindowClearance.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmor;

namespace {

using enum ClearSide;

// A window of ours hanging from the top of a 1280 x 800 screen, and one over its bottom edge; the
// frame a window manager may add (32 px above, 8 px elsewhere) is kept clear of them.
constexpr Rect screen{0, 0, 1280, 800};
constexpr Rect top{452, 4, 375, 352};
constexpr Rect bottom{452, 444, 375, 352};

TEST(WindowClearance, AWindowOpensOnTheFirstSideThatHoldsIt)
{
    const struct {
        const char* name;
        Rect window;
        Rect obstacle;
        std::vector<ClearSide> sides;
        Rect placed;
    } cases[] = {
        {"below first", {600, 100, 340, 273}, top, {below, right, left}, {600, 388, 340, 273}},
        {"left first", {600, 100, 340, 273}, top, {left, right, below, above}, {104, 100, 340, 273}},
        {"right only", {600, 100, 340, 273}, top, {right}, {835, 100, 340, 273}},
        {"above, with room there", {600, 500, 340, 273}, bottom, {above}, {600, 163, 340, 273}},
        {"above, without room there", {600, 100, 340, 273}, top, {above}, {600, 100, 340, 273}},
        {"below, moved along it into the screen", {1000, 100, 340, 273}, {900, 4, 375, 352}, {below},
         {932, 388, 340, 273}},
        {"its frame clear of it already", {600, 400, 340, 273}, top, {above, below}, {600, 400, 340, 273}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeClearOf(c.window, c.obstacle, screen, c.sides), c.placed) << c.name;
}

}  // namespace
