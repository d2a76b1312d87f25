/*
 * Builds the expanded panel's plain presentation from a snapshot of the model. inputs reads the
 * observed values once, make turns them into the tab selection, the tab events, the pill and the
 * footer texts, and nowPage and detailPage place the two pages at the spring's progress.
 */
#include "ExpandedPanelPresentation.h"

#include "core/DailyPrayerSchedule.h"
#include "panels/ShownPlaceName.h"

#include <algorithm>

namespace zelmor {

namespace {

// How far a page slides while it fades.
constexpr double pageSlide = 40;

}  // namespace

ExpandedPanelPresentation ExpandedPanelPresentation::make(const Inputs& inputs)
{
    const bool detail = inputs.state == NotchState::expandedDetail;
    ExpandedPanelPresentation presentation;
    presentation.isNowSelected = !detail;
    // In detail only the "Now" tab sends ToggleDetail, otherwise only "All prayers" does, so
    // tapping the selected tab sends nothing.
    if (detail)
        presentation.onNow = NotchViewModel::ToggleDetail{};
    else
        presentation.onAllPrayers = NotchViewModel::ToggleDetail{};
    presentation.showsUpdatePill = inputs.updateAvailable;
    presentation.gregorianDate = DateFormatter("MMM d, yyyy", inputs.machineZone).string(inputs.now);
    presentation.hijriDate = hijriDateText(inputs.now, inputs.machineZone);
    presentation.locationLine = inputs.locationName ? shownPlaceName(*inputs.locationName) : "—";
    if (inputs.isUsingCachedLocationFallback)
        presentation.fallbackLine = "Location off · Choose a location";
    return presentation;
}

ExpandedPanelPresentation::Inputs ExpandedPanelPresentation::inputs(const NotchViewModel& viewModel, double now)
{
    return {.state = viewModel.state.get(),
            .updateAvailable = viewModel.updateAvailable.get(),
            .locationName = viewModel.locationName.get(),
            .isUsingCachedLocationFallback = viewModel.isUsingCachedLocationFallback.get(),
            .now = now};
}

// Example: at 0.5 the "Now" page has opacity 0.5 and offset -20; at 1.2 it has opacity 0 and
// offset -48.
PagePlacement ExpandedPanelPresentation::nowPage(double detailProgress)
{
    // A spring may overshoot: the slide follows it, the opacity stays within 0 and 1.
    return {std::clamp(1 - detailProgress, 0.0, 1.0), -pageSlide * detailProgress};
}

// Mirrors nowPage: at 0 the detail page has opacity 0 and sits 40 to the right; at 0.5 it has
// opacity 0.5 and offset 20.
PagePlacement ExpandedPanelPresentation::detailPage(double detailProgress)
{
    return {std::clamp(detailProgress, 0.0, 1.0), pageSlide * (1 - detailProgress)};
}

}  // namespace zelmor
