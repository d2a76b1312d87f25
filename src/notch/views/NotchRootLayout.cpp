/*
 * Rules without Qt that pick the root shape's size, corners, spring and tap behaviour from the
 * notch state.
 */
#include "NotchRootLayout.h"

#include "NotchPillLayout.h"
#include "notch/NotchLayout.h"

namespace zelmor {

namespace {

bool fillsPanel(NotchState state)
{
    return isExpanded(state) || state == NotchState::onboarding;
}

}  // namespace

Size NotchRootLayout::shapeSize(NotchState state, Size notchSize, double pillHover, const TextMeasurer& measurer)
{
    if (fillsPanel(state))
        return {NotchLayout::panelWidth, NotchLayout::panelHeight};
    // The 34 matches the pill layout's hover height growth, so the shape and the pill grow
    // together.
    return {NotchPillMeasures::pillWidth(notchSize.width, pillHover, measurer), notchSize.height + 34 * pillHover};
}

CornerRadii NotchRootLayout::cornerRadii(NotchState state, bool hasPhysicalNotch)
{
    // Onboarding fills the panel but does not count as expanded, so it keeps 10.
    const double radius = isExpanded(state) ? 16 : 10;
    const double top = hasPhysicalNotch ? 0 : radius;
    return {top, top, radius, radius};
}

SpringCurve NotchRootLayout::shapeAnimation(NotchState state)
{
    return fillsPanel(state) ? NotchAnimation::expand : NotchAnimation::collapse;
}

bool NotchRootLayout::tapExpands(NotchState state)
{
    return isCollapsed(state);
}

bool NotchRootLayout::showsPill(NotchState state)
{
    return isCollapsed(state);
}

}  // namespace zelmor
