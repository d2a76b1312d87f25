/*
 * Checks the prayer-offset editor. Its static helpers format an offset as text and step it by one
 * minute with clamping. Its row list is fixed, and each view is built on an in-memory settings
 * store and a recording analytics sink. A new view holds zeros until loadOffsets reads the store.
 * Edits and resets stay in the view's fields until save, which stores them, records one event and
 * calls the dismiss callback.
 */
#include "panels/accessory/PrayerAdjustmentsView.h"

#include "platform/settings/InMemoryUserDefaults.h"
#include "support/RecordingAnalytics.h"

#include <gmock/gmock.h>

#include <climits>

namespace zelmor {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// defaults is declared before settings because settings is built on it, and members are
// initialised in declaration order.
class PrayerAdjustmentsTest : public testing::Test {
protected:
    PrayerAdjustmentsView makeView()
    {
        // The dismiss callback only counts calls, so each test can tell whether the view asked to
        // close.
        return PrayerAdjustmentsView(settings, analytics, [this] { ++dismissals; });
    }

    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    RecordingAnalytics analytics;
    int dismissals = 0;
};

TEST(PrayerAdjustmentsOffsetText, Table)
{
    // Positive offsets get an explicit plus sign and zero gets none. The extreme ints check that
    // the full value is printed with its sign.
    const std::pair<int, const char*> cases[] = {
        {0, "0 MINS"}, {2, "+2 MINS"}, {-5, "-5 MINS"}, {150, "+150 MINS"},
        {INT_MAX, "+2147483647 MINS"}, {INT_MIN, "-2147483648 MINS"},
    };
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(PrayerAdjustmentsView::offsetText(minutes), text) << minutes;
}

TEST(PrayerAdjustmentsSteps, Table)
{
    struct Case {
        int value;
        int afterMinus;
        int afterPlus;
    };
    // Steps keep offsets within -120..120. A step that would leave the range, or move further out,
    // lands on the bound: 150 plus gives 120. A step back toward the range moves by one even while
    // still outside: 150 minus gives 149.
    const Case cases[] = {
        {0, -1, 1},
        {120, 119, 120},
        {-120, -120, -119},
        {150, 149, 120},        // shown unchanged, pulled into the range by the first plus
        {-150, -120, -149},
        {INT_MAX, INT_MAX - 1, 120},  // no overflow past the largest int
        {INT_MIN, -120, INT_MIN + 1},
    };
    for (const Case& c : cases) {
        int minus = c.value;
        PrayerAdjustmentsView::decrement(minus);
        EXPECT_EQ(minus, c.afterMinus) << c.value;
        int plus = c.value;
        PrayerAdjustmentsView::increment(plus);
        EXPECT_EQ(plus, c.afterPlus) << c.value;
    }
}

TEST_F(PrayerAdjustmentsTest, RowsAreTheFivePrayersInOrder)
{
    std::vector<std::string_view> labels;
    // rows() pairs each label with a pointer to the view's field, and the order must be Fajr,
    // Dhuhr, Asr, Maghrib, Isha.
    for (const auto& row : PrayerAdjustmentsView::rows())
        labels.push_back(row.label);
    EXPECT_THAT(labels, ElementsAre("Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"));
}

TEST_F(PrayerAdjustmentsTest, LoadsTheStoredOffsetsWhenShown)
{
    // Sunrise is stored as 9 but has no row, so it never appears among the five texts.
    settings.setPrayerAdjustments({.fajr = 2, .sunrise = 9, .isha = -5});
    PrayerAdjustmentsView view = makeView();
    EXPECT_EQ(view.fajr, 0);
    view.loadOffsets();
    std::vector<std::string> texts;
    for (const auto& row : PrayerAdjustmentsView::rows())
        texts.push_back(PrayerAdjustmentsView::offsetText(view.*row.value));
    EXPECT_THAT(texts, ElementsAre("+2 MINS", "0 MINS", "0 MINS", "0 MINS", "-5 MINS"));
}

TEST_F(PrayerAdjustmentsTest, ResetThenCloseStoresNothing)
{
    settings.setPrayerAdjustments({.fajr = 2, .isha = -5});
    {
        PrayerAdjustmentsView view = makeView();
        view.loadOffsets();
        view.resetOffsets();
        EXPECT_EQ(view.fajr, 0);
        EXPECT_EQ(view.isha, 0);
    }
    EXPECT_EQ(settings.prayerAdjustments(), (PrayerAstronomy::PrayerAdjustments{.fajr = 2, .isha = -5}));
    EXPECT_THAT(analytics.events, IsEmpty());
    EXPECT_EQ(dismissals, 0);
}

TEST_F(PrayerAdjustmentsTest, SaveStoresCapturesAndDismisses)
{
    settings.setPrayerAdjustments({.fajr = 2, .sunrise = 4, .isha = -5});
    PrayerAdjustmentsView view = makeView();
    view.loadOffsets();
    // Dhuhr goes from 0 to 1 and Maghrib from 0 to -1.
    PrayerAdjustmentsView::increment(view.dhuhr);
    PrayerAdjustmentsView::decrement(view.maghrib);
    view.save();
    // The stored sunrise of 4 comes back as 0, so save replaces the whole stored value rather than
    // merging into it.
    EXPECT_EQ(settings.prayerAdjustments(),
              (PrayerAstronomy::PrayerAdjustments{.fajr = 2, .sunrise = 0, .dhuhr = 1, .maghrib = -1, .isha = -5}));
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analyticsName(analytics.events[0]), "prayer_adjustments_saved");
    // The event carries the five row offsets as 64-bit ints, with no sunrise entry.
    EXPECT_EQ(analyticsProperties(analytics.events[0]),
              (AnalyticsProperties{{"fajr_offset", std::int64_t{2}},
                                   {"dhuhr_offset", std::int64_t{1}},
                                   {"asr_offset", std::int64_t{0}},
                                   {"maghrib_offset", std::int64_t{-1}},
                                   {"isha_offset", std::int64_t{-5}}}));
    EXPECT_EQ(dismissals, 1);
}

TEST_F(PrayerAdjustmentsTest, ResetThenSaveStoresZerosEachTime)
{
    settings.setPrayerAdjustments({.fajr = 2, .isha = -5});
    PrayerAdjustmentsView view = makeView();
    view.loadOffsets();
    view.resetOffsets();
    view.save();
    // Each save stores, records and dismisses again; nothing stops a second save.
    view.save();
    EXPECT_EQ(settings.prayerAdjustments(), PrayerAstronomy::PrayerAdjustments{});
    EXPECT_THAT(analytics.names(), ElementsAre("prayer_adjustments_saved", "prayer_adjustments_saved"));
    EXPECT_EQ(dismissals, 2);
}

}  // namespace
}  // namespace zelmor
