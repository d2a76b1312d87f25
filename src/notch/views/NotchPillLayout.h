#pragma once

#include "NotchPillConfiguration.h"
#include "NotchPillPresentationState.h"
#include "PlacedText.h"
#include "TextMeasurer.h"

#include <optional>

namespace zelmor {

// Where the pill draws everything, in its own coordinates (origin at its top-left corner).
struct NotchPillLayout {
    Size size;
    Rect artwork;              // the leading content's square
    double artworkCornerRadius = 0;
    PlacedText countdown;
    PlacedText hoverText;      // the second line
    double hoverTextOpacity = 0;
    std::optional<Rect> updateDot;
};

// The pill's measures.
namespace NotchPillMeasures {
inline constexpr int countdownFontSize = 13;  // the fixed size that matches the tray's text
inline constexpr TextStyle countdownStyle{FontName::favoritBook, countdownFontSize, 0, true};
inline constexpr TextStyle hoverTextStyle{FontName::favoritBook, countdownFontSize, 0, false};
inline constexpr double minimumScale = 0.7;

// The width of "12h 59m" in the countdown's font (its own, unequal digits): the pill is this wide
// whatever it counts.
double countdownTemplateWidth(const TextMeasurer& measurer);
// The pill's width at hover progress `hover` (0 idle, 1 hover): notch width + 19 (30 in hover)
// + 8 + 6 + the template width + 37.
double pillWidth(double notchWidth, double hover, const TextMeasurer& measurer);
}  // namespace NotchPillMeasures

// The progress at rest for a configuration: its state's form and its second line's rule.
NotchPillProgress settledProgress(const NotchPillConfiguration& configuration);

// Lays the pill out at the animation's `progress`.
NotchPillLayout layoutNotchPill(const NotchPillConfiguration& configuration, const NotchPillProgress& progress,
                                const TextMeasurer& measurer);

}  // namespace zelmor
