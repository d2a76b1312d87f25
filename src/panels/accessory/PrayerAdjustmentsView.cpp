/*
 * Keeps the adjustment window's five offsets as public ints that the rows table reaches through
 * member pointers, so the window and resetOffsets() can walk every row in one loop. loadOffsets()
 * copies them from the settings store. The steppers keep them within ±120 minutes. save() writes
 * them back with Sunrise as 0, reports them and then dismisses.
 */
#include "PrayerAdjustmentsView.h"

#include <algorithm>
#include <cstdint>

namespace zelmor {

namespace {

// The bound in minutes for both directions. It is 64-bit so the steppers' arithmetic stays in 64
// bits.
constexpr std::int64_t widestOffset = 120;

}  // namespace

const std::array<PrayerAdjustmentsView::Row, 5>& PrayerAdjustmentsView::rows()
{
    static const std::array<Row, 5> table{{
        {"Fajr", &PrayerAdjustmentsView::fajr},
        {"Dhuhr", &PrayerAdjustmentsView::dhuhr},
        {"Asr", &PrayerAdjustmentsView::asr},
        {"Maghrib", &PrayerAdjustmentsView::maghrib},
        {"Isha", &PrayerAdjustmentsView::isha},
    }};
    return table;
}

PrayerAdjustmentsView::PrayerAdjustmentsView(SettingsStore& settings, AnalyticsCapturing& analytics,
                                             std::function<void()> onDismiss)
    : settings_(settings), analytics_(analytics), onDismiss_(std::move(onDismiss))
{
}

void PrayerAdjustmentsView::loadOffsets()
{
    const PrayerAstronomy::PrayerAdjustments stored = settings_.prayerAdjustments();
    fajr = stored.fajr;
    dhuhr = stored.dhuhr;
    asr = stored.asr;
    maghrib = stored.maghrib;
    isha = stored.isha;
}

void PrayerAdjustmentsView::resetOffsets()
{
    // Each row's member pointer is applied to this object, so the table alone decides which fields
    // are reset.
    for (const Row& row : rows())
        this->*row.value = 0;
}

void PrayerAdjustmentsView::save()
{
    settings_.setPrayerAdjustments({.fajr = fajr, .sunrise = 0, .dhuhr = dhuhr, .asr = asr, .maghrib = maghrib,
                                    .isha = isha});
    analytics_.captureAnalytics(analytics::PrayerAdjustmentsSaved{fajr, dhuhr, asr, maghrib, isha});
    if (onDismiss_)
        onDismiss_();
}

void PrayerAdjustmentsView::decrement(int& value)
{
    // Example: a stored -200 becomes max(-201, -120) = -120. INT_MIN - 1 overflows in int but not
    // in int64.
    value = static_cast<int>(std::max(std::int64_t{value} - 1, -widestOffset));
}

void PrayerAdjustmentsView::increment(int& value)
{
    value = static_cast<int>(std::min(std::int64_t{value} + 1, widestOffset));
}

std::string PrayerAdjustmentsView::offsetText(int minutes)
{
    // to_string already writes the minus sign, so only positive values need a "+".
    return (minutes > 0 ? "+" : "") + std::to_string(minutes) + " MINS";
}

}  // namespace zelmor
