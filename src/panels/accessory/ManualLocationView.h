#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "async/TaskHandle.h"
#include "core/AnalyticsCapturing.h"
#include "core/LocationProviding.h"
#include "notch/NotchViewModel.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// The city search window's state: a debounced search for the typed name and the places found;
// choosing one makes it the manual location and then calls `onSelect`. Main thread only; shared,
// and its tasks hold it weakly, so a search that ends after the window closed changes nothing.
class ManualLocationView : public std::enable_shared_from_this<ManualLocationView> {
public:
    // The location service answers the city search; the view model takes the chosen place.
    static std::shared_ptr<ManualLocationView> create(NotchViewModel& viewModel, LocationProviding& location,
                                                      AnalyticsCapturing& analytics, Executor& executor,
                                                      std::function<void()> onSelect);
    ManualLocationView(const ManualLocationView&) = delete;
    ManualLocationView& operator=(const ManualLocationView&) = delete;

    // The search field's text changed: the search waits 0.5 s for the next key, and a query of
    // fewer than two characters (after trimming) searches nothing and returns to idle at once.
    void queryDidChange(std::string text);
    // Captures "location_set_manually", sends the place to the view model, waits until it has
    // been applied and calls `onSelect`. Each call runs on its own; the task outlives the view.
    void selectResult(const LocationResult& result);

    // "30.0444, 31.2357": four decimals with "." whatever the locale.
    static std::string coordinatesText(const Coordinates& coordinates);
    // `text` without Unicode space separators and tabs at either end; line breaks stay.
    static std::string_view trimmedQuery(std::string_view text);
    // Whether the text holds at least two user-perceived characters.
    static bool hasSeveralCharacters(std::string_view text);

    const std::string& query() const { return query_; }
    Observed<std::vector<LocationResult>> results;
    Observed<bool> isSearching;
    Observed<bool> noResults;

private:
    ManualLocationView(NotchViewModel& viewModel, LocationProviding& location, AnalyticsCapturing& analytics,
                       Executor& executor, std::function<void()> onSelect);

    static Task<void> search(std::weak_ptr<ManualLocationView> weakSelf, std::string text);
    static Task<void> select(std::weak_ptr<NotchViewModel> weakModel, AnalyticsCapturing& analytics,
                             LocationResult result, std::function<void()> onSelect);

    NotchViewModel& viewModel_;
    LocationProviding& location_;
    AnalyticsCapturing& analytics_;
    Executor& executor_;
    std::function<void()> onSelect_;
    std::string query_;
    TaskHandle<void> searchTask_;
};

}  // namespace zelmor
