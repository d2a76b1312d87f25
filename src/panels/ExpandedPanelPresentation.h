#pragma once

#include "core/Calendar.h"
#include "notch/NotchState.h"
#include "notch/NotchViewModel.h"

#include <optional>
#include <string>

namespace zelmor {

// Where one of the two pages sits: its opacity and its sideways offset (pixels, left negative).
struct PagePlacement {
    double opacity = 1;
    double offsetX = 0;
    friend bool operator==(const PagePlacement&, const PagePlacement&) = default;
};

// What the expanded panel shows, read from the model: the selected tab, what each tab sends,
// the update pill, the pages' targets and the footer's texts. A plain value.
struct ExpandedPanelPresentation {
    bool isNowSelected = true;
    // Each tab sends `toggleDetail` only when it is not the selected one.
    std::optional<NotchViewModel::Event> onNow;
    std::optional<NotchViewModel::Event> onAllPrayers;
    bool showsUpdatePill = false;
    std::string gregorianDate;  // "MMM d, yyyy" in the machine's zone, not the location's
    std::string hijriDate;
    std::string locationLine;  // the place's name (shownPlaceName), or "—"
    std::optional<std::string> fallbackLine;

    struct Inputs {
        NotchState state = NotchState::idle;
        bool updateAvailable = false;
        std::optional<std::string> locationName;
        bool isUsingCachedLocationFallback = false;
        double now = 0;
        TimeZone machineZone = TimeZone::current();
    };
    static ExpandedPanelPresentation make(const Inputs& inputs);
    static Inputs inputs(const NotchViewModel& viewModel, double now);

    // The "Now" page and the detail page at `detailProgress` (0: "Now" shown, 1: detail shown),
    // the value the page spring moves.
    static PagePlacement nowPage(double detailProgress);
    static PagePlacement detailPage(double detailProgress);
};

}  // namespace zelmor
