#pragma once

#include "platform/desktop/ScreenDescription.h"

namespace zelmor {

// The expanded panel's drawn parts besides its child widgets: the update pill and the footer.
struct ExpandedPanelStyle {
    static constexpr double pillInset = 10;     // from either end of the pill to its dot and text
    static constexpr double pillDot = 5;
    static constexpr double pillDotGap = 5;     // between the dot and the text
    static constexpr double pillExtraHeight = 12;
    static constexpr double pillTrailingPadding = 8;  // before the ellipsis button
    static constexpr double pillFillOpacity = 0.15;
    static constexpr double footerOpacity = 0.4;
};

struct UpdatePillLayout {
    Rect dot;
    Rect label;
};

// The dot and the label inside a pill at `pill`.
UpdatePillLayout layoutUpdatePill(const Rect& pill);

// The footer's lines: dates on the left, the place (and the fallback note under it) on the right,
// both columns ending `bottomPadding` above the bottom, each line `lineHeight` high.
struct ExpandedFooterLayout {
    Rect upperLeft;
    Rect lowerLeft;
    Rect upperRight;
    Rect lowerRight;
};

ExpandedFooterLayout layoutExpandedFooter(Size content, double lineHeight, double horizontalPadding,
                                          double bottomPadding, double lineSpacing);

}  // namespace zelmor
