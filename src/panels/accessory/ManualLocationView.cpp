/*
 * Runs the city search behind the search field and applies the chosen place. Each query change
 * cancels the running search. If the trimmed query has two or more user-perceived characters, it
 * spawns a new search that sleeps for the debounce interval, asks the location service and
 * publishes results, noResults and isSearching. A shorter query clears the results at once. search
 * and select are static coroutines that hold their owner weakly and reach it only through
 * withOwner, so a task that outlives its owner skips its updates.
 */
#include "ManualLocationView.h"

#include "async/Sleep.h"
#include "async/TaskContext.h"
#include "async/WithOwner.h"
#include "core/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <array>
#include <charconv>
#include <cstdint>

namespace zelmor {

namespace {

// search() sleeps this long first. Keys typed less than half a second apart cancel each other's
// searches, so only the last one reaches the service.
constexpr double debounceSeconds = 0.5;

std::string fourDecimals(double value)
{
    // to_chars ignores the C locale, which a started Qt application sets from the user's.
    std::array<char, 64> buffer{};
    // Fixed notation with four digits after the point, e.g. 30.04443 gives "30.0444".
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, 4);
    return std::string(buffer.data(), written.ptr);
}

}  // namespace

std::shared_ptr<ManualLocationView> ManualLocationView::create(NotchViewModel& viewModel, LocationProviding& location,
                                                               AnalyticsCapturing& analytics, Executor& executor,
                                                               std::function<void()> onSelect)
{
    return std::shared_ptr<ManualLocationView>(
        new ManualLocationView(viewModel, location, analytics, executor, std::move(onSelect)));
}

ManualLocationView::ManualLocationView(NotchViewModel& viewModel, LocationProviding& location,
                                       AnalyticsCapturing& analytics, Executor& executor,
                                       std::function<void()> onSelect)
    : results(executor, {}),
      isSearching(executor, false),
      noResults(executor, false),
      viewModel_(viewModel),
      location_(location),
      analytics_(analytics),
      executor_(executor),
      onSelect_(std::move(onSelect))
{
}

void ManualLocationView::queryDidChange(std::string text)
{
    query_ = std::move(text);
    searchTask_.cancel();
    // Cleared on every key, so a "no results" state from the previous query does not stay up while
    // the new one waits.
    noResults.set(false);
    const std::string_view trimmed = trimmedQuery(query_);
    if (hasSeveralCharacters(trimmed)) {
        searchTask_ = spawn(executor_, search(weak_from_this(), std::string(trimmed)));
        return;
    }
    // No search will run to replace these, so the old results and the spinner are cleared here
    // right away.
    results.set({});
    isSearching.set(false);
}

Task<void> ManualLocationView::search(std::weak_ptr<ManualLocationView> weakSelf, std::string text)
{
    try {
        co_await sleepFor(debounceSeconds);
    } catch (const CancellationError&) {
        // A newer key ended the wait; the check below drops this search.
    }
    if (isCancelled())
        co_return;
    // Gives null when the view is gone, which ends the search. isSearching turns true only after
    // the debounce has passed.
    LocationProviding* const location = withOwner(weakSelf, [](ManualLocationView& self) {
        self.isSearching.set(true);
        return &self.location_;
    }).value_or(nullptr);
    if (!location)
        co_return;
    std::vector<LocationResult> answer;
    try {
        answer = co_await location->searchCities(text, std::nullopt);
    } catch (const CancellationError&) {
        co_return;
    }
    // Catches a cancel that came while the service answered without throwing, so a stale answer
    // never replaces a newer query's results.
    if (isCancelled())
        co_return;
    withOwner(weakSelf, [&](ManualLocationView& self) {
        // Read before the move, because answer is in an unspecified state once it has been moved
        // into results.
        const bool isEmpty = answer.empty();
        self.results.set(std::move(answer));
        self.noResults.set(isEmpty);
        self.isSearching.set(false);
    });
}

void ManualLocationView::selectResult(const LocationResult& result)
{
    // This task is not kept in searchTask_, so further typing does not cancel it. It holds the
    // view model only weakly.
    spawn(executor_, select(viewModel_.weak_from_this(), analytics_, result, onSelect_));
}

Task<void> ManualLocationView::select(std::weak_ptr<NotchViewModel> weakModel, AnalyticsCapturing& analytics,
                                      LocationResult result, std::function<void()> onSelect)
{
    // Captured before the model is reached, so the event is recorded even when the model no longer
    // exists.
    analytics.captureAnalytics(analytics::LocationSetManually{result.label});
    const TaskHandle<void> applied = withOwner(weakModel, [&](NotchViewModel& model) {
        return model.send(NotchViewModel::SetManualLocation{std::move(result)});
    }).value_or(TaskHandle<void>());
    // The model resolves the place, stores it and recomputes the schedules before this ends.
    if (applied)
        co_await applied;
    if (onSelect)
        onSelect();
}

std::string ManualLocationView::coordinatesText(const Coordinates& coordinates)
{
    return fourDecimals(coordinates.latitude) + ", " + fourDecimals(coordinates.longitude);
}

std::string_view ManualLocationView::trimmedQuery(std::string_view text)
{
    return trimmingSpaces(text);
}

bool ManualLocationView::hasSeveralCharacters(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    // Counts grapheme boundaries with ICU's root-locale character iterator. A letter followed by a
    // combining accent is one character, while "ab" gives boundaries 1 and 2, so count 2 and true.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    const std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        utext_close(utext);
        // If ICU fails, the fallback counts bytes instead, so a single multi-byte character passes
        // as two.
        return text.size() > 1;
    }
    characters->setText(utext, status);
    int count = 0;
    // The loop stops at the second boundary, so a long query is never scanned in full.
    for (std::int32_t boundary = characters->next(); boundary != icu::BreakIterator::DONE && count < 2;
         boundary = characters->next())
        ++count;
    // The UText is a C handle and is closed by hand on both paths. The iterator is freed by its
    // unique_ptr.
    utext_close(utext);
    return count >= 2;
}

}  // namespace zelmor
