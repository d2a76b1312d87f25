#pragma once

#include "PlacedText.h"
#include "PrayerImageConfiguration.h"
#include "TextMeasurer.h"
#include "core/PrayerInfo.h"

#include <optional>
#include <string>

namespace zelmor {

// What the first page shows, read from the model and the snapshot.
struct State3PageInput {
    std::optional<PrayerInfo::Kind> displayCurrentKind;
    std::string subtitle;
    // Set while a sticky reminder asks "I prayed" for this prayer.
    std::optional<PrayerInfo::Kind> prayedButtonPrayer;
    PrayerInfo::Kind transitionKind = PrayerInfo::Kind::fajr;
    double imageScale = 1;  // 1.02 while the pointer is over the artwork
};

struct State3PageLayout {
    PlacedText headline;
    PlacedText subtitle;
    std::optional<Rect> prayedButton;  // the capsule, white rim, black inside
    PlacedText prayedLabel;
    Rect artworkSlot;                  // the 150 x 150 square at the trailing edge
    Rect artworkDrawn;                 // the slot scaled about its centre
    std::optional<PrayerImageConfiguration> artwork;  // none: a clear square that reacts to nothing
    double height = 0;
};

namespace State3Measures {
inline constexpr TextStyle headlineStyle{FontName::favoritBook, 24, -0.5};
inline constexpr TextStyle subtitleStyle{FontName::favoritBook, 16, -0.5};
inline constexpr TextStyle prayedStyle{FontName::favoritRegular, 11, -0.22};
inline constexpr double artworkCornerRadius = 14;
inline constexpr double artworkZoom = 1.3;
}  // namespace State3Measures

State3PageLayout layoutState3Page(const State3PageInput& input, double width, const TextMeasurer& measurer);

}  // namespace zelmor
