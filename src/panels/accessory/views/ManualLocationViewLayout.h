#pragma once

#include "AccessoryDrawing.h"
#include "core/LocationResult.h"
#include "notch/views/TextMeasurer.h"

#include <optional>
#include <vector>

namespace zelmor {

// What the city search window shows, read from its view state.
struct ManualLocationContent {
    bool isSearching = false;
    bool noResults = false;
    bool hasResults = false;
};

// The city search window, 360 × 440: the header, the search field (its text field in
// `textField`) and the result area: the activity indicator, a message, or the list's place
// (`scrollArea`).
AccessoryDrawing layoutManualLocationView(const ManualLocationContent& content, const TextMeasurer& measurer);

// The scrolled list of places, `width` wide: one row per place, 8 apart with 2 above and below;
// a row's click is the action "select" with the place's index.
AccessoryDrawing layoutManualLocationResults(const std::vector<LocationResult>& results, double width,
                                             const std::optional<AccessoryPress>& press,
                                             const TextMeasurer& measurer);

}  // namespace zelmor
