/*
 * Computes the pill's geometry from its configuration and animation progress: its size, the
 * artwork square, the countdown's frame and scale, the centred second line and the optional update
 * dot. Sizes are interpolated linearly by the hover progress, so a spring overshooting past 1 also
 * overshoots the layout. settledProgress gives the resting progress to pass when nothing animates,
 * following the same rules as the presentation state.
 */
#include "NotchPillLayout.h"

#include "notch/NotchLayout.h"

#include <algorithm>

namespace zelmor {

namespace {

constexpr double idleArtworkSize = 19;
constexpr double hoverArtworkGrowth = 11;  // to 30
constexpr double idleArtworkRadius = 5;
constexpr double hoverArtworkRadiusGrowth = 2;  // to 7
constexpr double hoverHeightGrowth = 34;
constexpr double horizontalPadding = 10;
constexpr double rowTopPadding = 4;
constexpr double hoverCountdownBottomPadding = 5;
constexpr double countdownLeadingPadding = 6;
constexpr double hoverTextBottomPadding = 8;
constexpr double dotSize = 6;
constexpr double dotInset = 4;

// Linear interpolation: at hover 0.5, idle 5 and hover 7 give 6.
double mix(double idle, double hoverValue, double hover)
{
    return idle + (hoverValue - idle) * hover;
}

}  // namespace

// Measured with the font's own digits, as the design measures it, though the countdown is set
// with equal-width digits.
double NotchPillMeasures::countdownTemplateWidth(const TextMeasurer& measurer)
{
    return measurer.width("12h 59m", countdownStyle);
}

double NotchPillMeasures::pillWidth(double notchWidth, double hover, const TextMeasurer& measurer)
{
    // For a 200-pixel notch at idle this is 200 + 19 + 8 + 6 + 37, that is 270 plus the template
    // width.
    return notchWidth + (idleArtworkSize + hoverArtworkGrowth * hover) + 8 + 6 + countdownTemplateWidth(measurer) + 37;
}

NotchPillProgress settledProgress(const NotchPillConfiguration& configuration)
{
    const bool hover = configuration.state == NotchState::hover;
    const bool shown = hover && configuration.hoverDetailsVisible;
    // This reduces to hoverDetailsVisible in either form; only the opacity also needs the hover
    // form.
    const bool offsetKept = shown || (!hover && configuration.hoverDetailsVisible);
    return {hover ? 1.0 : 0.0, shown ? 1.0 : 0.0, offsetKept ? 0 : NotchLayout::hoverDetailsOffset};
}

NotchPillLayout layoutNotchPill(const NotchPillConfiguration& configuration, const NotchPillProgress& progress,
                                const TextMeasurer& measurer)
{
    using namespace NotchPillMeasures;
    const double hover = progress.hover;
    NotchPillLayout layout;
    layout.size = {pillWidth(configuration.notchSize.width, hover, measurer),
                   configuration.notchSize.height + hoverHeightGrowth * hover};

    // The main row: artwork at the leading edge, the countdown at the trailing one, their
    // bottoms aligned.
    const double artworkSize = idleArtworkSize + hoverArtworkGrowth * hover;
    const double countdownBottomPadding = hoverCountdownBottomPadding * hover;
    const TextMetrics metrics = measurer.metrics(countdownStyle);
    // The row is as tall as the larger of the artwork and the padded countdown; at idle, artwork
    // 19 against a text height of 16 gives 19, so both bottoms sit at 23.
    const double rowHeight = std::max(artworkSize, metrics.height() + countdownBottomPadding);
    const double rowBottom = rowTopPadding + rowHeight;
    layout.artwork = {horizontalPadding, rowBottom - artworkSize, artworkSize, artworkSize};
    layout.artworkCornerRadius = mix(idleArtworkRadius, idleArtworkRadius + hoverArtworkRadiusGrowth, hover);

    const double countdownWidth = layoutLine(measurer, configuration.countdown, countdownStyle).width;
    const double room = layout.size.width - 2 * horizontalPadding - artworkSize - countdownLeadingPadding;
    // A countdown wider than the room shrinks, but not below 0.7: 100 pixels in 80 of room scale
    // by 0.8, while in 60 of room the scale stays 0.7 and the drawn width is cut to 60.
    const double scale = countdownWidth > room ? std::max(minimumScale, room / countdownWidth) : 1;
    const double drawnWidth = std::min(countdownWidth * scale, room);
    layout.countdown = {configuration.countdown, countdownStyle, Color::white(),
                        {layout.size.width - horizontalPadding - drawnWidth,
                         rowBottom - countdownBottomPadding - metrics.height() * scale, drawnWidth,
                         metrics.height() * scale},
                        scale};

    // The second line, centred at the bottom, sliding in from 5 pixels above.
    const double lineRoom = layout.size.width - 2 * horizontalPadding;
    const double lineWidth = std::min(measurer.width(configuration.hoverText, hoverTextStyle), lineRoom);
    // Uses the countdown's metrics, as both styles share font and size; adding detailsOffset
    // shifts the line until that offset reaches 0.
    layout.hoverText = {configuration.hoverText, hoverTextStyle, Color::white(0.6),
                        {(layout.size.width - lineWidth) / 2,
                         layout.size.height - hoverTextBottomPadding - metrics.height() + progress.detailsOffset,
                         lineWidth, metrics.height()}};
    layout.hoverTextOpacity = progress.detailsOpacity;

    // The dot sits 4 pixels inside the top-right corner.
    if (configuration.updateAvailable)
        layout.updateDot = Rect{layout.size.width - dotInset - dotSize, dotInset, dotSize, dotSize};
    return layout;
}

}  // namespace zelmor
