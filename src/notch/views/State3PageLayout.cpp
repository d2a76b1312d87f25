#include "State3PageLayout.h"

#include "State3ExpandedPage.h"
#include "notch/NotchLayout.h"
#include "notch/NotchTexts.h"

#include <algorithm>

namespace zelmor {

namespace {

constexpr double buttonTopPadding = 4;
constexpr double buttonHorizontalPadding = 12;
constexpr double buttonVerticalPadding = 7;

}  // namespace

State3PageLayout layoutState3Page(const State3PageInput& input, double width, const TextMeasurer& measurer)
{
    using namespace State3Measures;
    State3PageLayout layout;
    const double top = NotchLayout::expandedPageTopPadding;
    const double size = NotchLayout::prayerImageSize;

    // With no current kind the headline is an empty string, so its frame is as wide as an empty
    // text measures, but it keeps the full line height.
    const std::string headline = input.displayCurrentKind ? std::string(displayName(*input.displayCurrentKind)) : "";
    const double headlineHeight = measurer.metrics(headlineStyle).height();
    layout.headline = {headline, headlineStyle, Color::white(),
                       {0, top, measurer.width(headline, headlineStyle), headlineHeight}};
    const double subtitleHeight = measurer.metrics(subtitleStyle).height();
    layout.subtitle = {input.subtitle, subtitleStyle, Color::white(0.4),
                       {0, top + headlineHeight, measurer.width(input.subtitle, subtitleStyle), subtitleHeight}};
    // Tracks the lowest point of the leading column, so the capsule and the final height start
    // from it.
    double columnBottom = layout.subtitle.frame.maxY();

    if (input.prayedButtonPrayer) {
        const std::string label = "I prayed " + std::string(displayName(*input.prayedButtonPrayer));
        const double labelWidth = measurer.width(label, prayedStyle);
        const double labelHeight = measurer.metrics(prayedStyle).height();
        // The capsule is the label plus the paddings: a label 80 wide and 13 high gives a capsule
        // 104 x 27, placed 4 below the subtitle.
        const Rect capsule{0, columnBottom + buttonTopPadding, labelWidth + 2 * buttonHorizontalPadding,
                           labelHeight + 2 * buttonVerticalPadding};
        layout.prayedButton = capsule;
        layout.prayedLabel = {label, prayedStyle, Color::white(),
                              {capsule.x + buttonHorizontalPadding, capsule.y + buttonVerticalPadding, labelWidth,
                               labelHeight}};
        columnBottom = capsule.maxY();
    }

    layout.artworkSlot = {width - size, top, size, size};
    const double scaled = size * input.imageScale;
    // With a 150 square and a scale of 1.02, the drawn side is 153 and starts 1.5 before the slot
    // on each axis, so the artwork grows evenly about its centre.
    layout.artworkDrawn = {layout.artworkSlot.midX() - scaled / 2, layout.artworkSlot.midY() - scaled / 2, scaled, scaled};
    // Without a displayed kind, `artwork` stays empty. Otherwise the image starts from the
    // predecessor of the displayed kind and uses the input's transitionKind.
    if (input.displayCurrentKind) {
        layout.artwork = PrayerImageConfiguration{State3ExpandedPage::predecessor(*input.displayCurrentKind), size,
                                                  std::nullopt, artworkCornerRadius, input.transitionKind, artworkZoom};
    }
    // Uses the unscaled slot, so the hover scale never changes the page height.
    layout.height = std::max(columnBottom, layout.artworkSlot.maxY());
    return layout;
}

}  // namespace zelmor
