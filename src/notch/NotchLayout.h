#pragma once

#include "AnimationCurve.h"

namespace zelmor {

// The two springs the notch panel, the pill and the tray popover share.
struct NotchAnimation {
    static constexpr SpringCurve expand{0.35, 0.78};
    static constexpr SpringCurve collapse{0.35, 1.0};
};

// Sizes, paddings, font sizes (pixels) and curves shared by the notch panel, the tray popover
// and the panel views.
struct NotchLayout {
    static constexpr EaseCurve hoverDetailsInAnimation{EaseCurve::Kind::out, 0.16, 0.12};
    static constexpr EaseCurve hoverDetailsOutAnimation{EaseCurve::Kind::inOut, 0.12, 0};
    static constexpr SpringCurve pillSettleSpring{0.32, 0.92};
    static constexpr double hoverDetailsOffset = -5;
    static constexpr double panelWidth = 375;
    static constexpr double panelHeight = 352;
    static constexpr double popoverHeight = 321;
    static constexpr double popoverTopPadding = 16;
    static constexpr double notchContentTopPadding = 47;
    static constexpr double contentHorizontalPadding = 24;
    static constexpr double contentBottomPadding = 20;
    static constexpr double expandedPageTopPadding = 12;
    static constexpr double detailPageTopPadding = 10;
    static constexpr double columnSpacing = 4;
    static constexpr double prayerImageSize = 150;
    static constexpr double menuButtonSize = 28;
    static constexpr double headlineFontSize = 24;
    static constexpr double bodyFontSize = 14;
    static constexpr double captionFontSize = 12;
    static constexpr double footnoteFontSize = 10;
};

}  // namespace zelmor
