#pragma once

#include "CornerRadii.h"
#include "TextMeasurer.h"
#include "notch/AnimationCurve.h"
#include "notch/NotchState.h"
#include "platform/desktop/ScreenDescription.h"

namespace zelmor {

// The root view's rules, Qt-free.
namespace NotchRootLayout {

// The shape's size: the panel (375 x 352) in the expanded states and onboarding, else the
// pill's size at the pill's hover progress (0 idle ... 1 hover).
Size shapeSize(NotchState state, Size notchSize, double pillHover, const TextMeasurer& measurer);

// Continuous corners: square at the top where a physical notch is; else 16 in the two expanded
// states and 10 otherwise (onboarding included). They switch at once, never animate.
CornerRadii cornerRadii(NotchState state, bool hasPhysicalNotch);

// The shape's spring: bouncy when expanding into the panel or onboarding, else the collapse one.
SpringCurve shapeAnimation(NotchState state);

// A tap on the shape expands it from the pill; in the panel taps belong to the content.
bool tapExpands(NotchState state);

// The pill shows (at once, unanimated) in the collapsed states only.
bool showsPill(NotchState state);

}  // namespace NotchRootLayout

}  // namespace zelmor
