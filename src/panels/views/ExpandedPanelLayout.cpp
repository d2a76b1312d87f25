/*
 * Turns the update pill's frame and the panel's content size into the rectangles of the pill's dot
 * and label and of the footer's four lines, using ExpandedPanelStyle's measures; both functions
 * are plain arithmetic and keep no state.
 */
#include "ExpandedPanelLayout.h"

namespace zelmor {

UpdatePillLayout layoutUpdatePill(const Rect& pill)
{
    using S = ExpandedPanelStyle;
    return {
        .dot = {pill.x + S::pillInset, pill.midY() - S::pillDot / 2, S::pillDot, S::pillDot},
        .label = {pill.x + S::pillInset + S::pillDot + S::pillDotGap, pill.y,
                  pill.width - 2 * S::pillInset - S::pillDot - S::pillDotGap, pill.height},
    };
}

ExpandedFooterLayout layoutExpandedFooter(Size content, double lineHeight, double horizontalPadding,
                                          double bottomPadding, double lineSpacing)
{
    const double bottom = content.height - bottomPadding;
    const double left = horizontalPadding;
    const double columnWidth = (content.width - 2 * left) / 2;
    // The upper line sits one line height plus the spacing above the lower one; e.g. bottom 300,
    // lineHeight 14 and spacing 2 give a lower y of 286 and an upper y of 300 - 28 - 2 = 270.
    const double upperY = bottom - 2 * lineHeight - lineSpacing;
    const double lowerY = bottom - lineHeight;
    return {
        .upperLeft = {left, upperY, columnWidth, lineHeight},
        .lowerLeft = {left, lowerY, columnWidth, lineHeight},
        .upperRight = {left + columnWidth, upperY, columnWidth, lineHeight},
        .lowerRight = {left + columnWidth, lowerY, columnWidth, lineHeight},
    };
}

}  // namespace zelmor
