#pragma once

#include "core/AnalyticsCapturing.h"
#include "settings/SettingsStore.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace zelmor {

// The time adjustments window's state: five whole-minute offsets edited in place and stored only
// by save(). Sunrise has no row and is stored as 0. Main thread only.
class PrayerAdjustmentsView {
public:
    // A row of the window: its label and the offset it edits.
    struct Row {
        std::string_view label;
        int PrayerAdjustmentsView::*value;
    };
    // Fajr, Dhuhr, Asr, Maghrib, Isha.
    static const std::array<Row, 5>& rows();

    // `onDismiss` runs after every save.
    PrayerAdjustmentsView(SettingsStore& settings, AnalyticsCapturing& analytics, std::function<void()> onDismiss);

    // Copies the stored offsets into the five values (each time the window is shown).
    void loadOffsets();
    // All five values 0; nothing is stored.
    void resetOffsets();
    // Stores the five values, captures "prayer_adjustments_saved" and calls `onDismiss`, also
    // when nothing changed.
    void save();

    // One minute down or up, within -120...120. A stored value outside the range moves into it
    // from the side it lies on; the step is computed in 64 bits, so no int overflows.
    static void decrement(int& value);
    static void increment(int& value);
    // "0 MINS", "+5 MINS", "-5 MINS".
    static std::string offsetText(int minutes);

    int fajr = 0;
    int dhuhr = 0;
    int asr = 0;
    int maghrib = 0;
    int isha = 0;

private:
    SettingsStore& settings_;
    AnalyticsCapturing& analytics_;
    std::function<void()> onDismiss_;
};

}  // namespace zelmor
