#pragma once

#include "async/Executor.h"
#include "async/ScopedTimer.h"
#include "core/AppClock.h"
#include "core/PrayerInfo.h"
#include "notch/NotchViewModel.h"

#include <array>
#include <functional>
#include <string>

namespace zelmor {

// The developer window's state and operations: the application clock's virtual time, its offset
// from real time, and the buttons that move, pace and reset it. Holds no state of its own beyond
// the one-second timeline. Main thread only.
class DebugView {
public:
    // A jump button: its title and the seconds it moves the clock by.
    struct Jump {
        std::string_view title;
        double seconds;
    };
    // "-1m", "+1m", "-1h", "+1h", "-1d", "+1d".
    static const std::array<Jump, 6>& jumps();
    // Paused, 1×, 5×, 30×, 120×.
    static const std::array<AppClock::Rate, 5>& rates() { return AppClock::Rate::choices(); }

    // `realClock` is the real time the offset is measured against.
    DebugView(const NotchViewModel& viewModel, AppClock& clock, const WallClock& realClock, Executor& executor);
    DebugView(const DebugView&) = delete;
    DebugView& operator=(const DebugView&) = delete;

    // Calls `onTick` once a second, counted from this call, until stopTimeline(): the window runs
    // it while it is open, so every text is read again even while the clock is paused.
    void startTimeline(std::function<void()> onTick);
    void stopTimeline();
    bool isTimelineRunning() const { return tick_.isArmed(); }

    // The clock's now, medium date and medium time, in the location's zone; `locale` empty is the user's.
    std::string virtualNowText(const std::string& locale = {}) const;
    // "Virtual time matches real time" within a second; else "5m ahead of real time", "2h behind of real time".
    std::string offsetDescription() const;
    // "Current rate: " and the rate's label.
    std::string currentRateText() const;
    // Whole seconds (truncated) as "42s", "5m", "1h", "1h 1m"; hours are not folded into days.
    static std::string durationText(double seconds);

    // To one second before the first reminder moment after the clock's now, today's prayers then
    // tomorrow's, Sunrise left out: 25 minutes before Maghrib, 15 before the others. No moment: nothing.
    void jumpBeforeNextReminder();
    // The same with every moment 5 minutes before its prayer.
    void jumpBeforeStickyReminder();

    AppClock& clock() const { return clock_; }

private:
    void jumpBefore(const std::function<double(PrayerInfo::Kind)>& lead);
    void scheduleTick();

    const NotchViewModel& viewModel_;
    AppClock& clock_;
    const WallClock& realClock_;
    Executor& executor_;
    std::function<void()> onTick_;
    ScopedTimer tick_;
};

}  // namespace zelmor
