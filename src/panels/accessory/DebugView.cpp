/*
 * Backs the developer time-travel view with fixed jump buttons, a one-second ticker, text
 * comparing the virtual clock with the real one, and jumps to just before upcoming reminders. The
 * ticker reschedules itself through the executor. startTimeline replaces any running ticker, and
 * stopTimeline ends it. Jumps read today's and the next schedule from the view model and move the
 * app clock.
 */
#include "DebugView.h"

#include "core/Calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace zelmor {

const std::array<DebugView::Jump, 6>& DebugView::jumps()
{
    static const std::array<Jump, 6> table{{
        {"-1m", -60},
        {"+1m", 60},
        {"-1h", -3600},
        {"+1h", 3600},
        {"-1d", -86400},
        {"+1d", 86400},
    }};
    return table;
}

DebugView::DebugView(const NotchViewModel& viewModel, AppClock& clock, const WallClock& realClock,
                     Executor& executor)
    : viewModel_(viewModel), clock_(clock), realClock_(realClock), executor_(executor)
{
}

void DebugView::startTimeline(std::function<void()> onTick)
{
    // Cancelling first keeps a second start from leaving two tickers running.
    tick_.cancel();
    onTick_ = std::move(onTick);
    scheduleTick();
}

void DebugView::stopTimeline()
{
    tick_.cancel();
    // Clearing onTick_ means any tick that still runs calls nothing.
    onTick_ = nullptr;
}

void DebugView::scheduleTick()
{
    // The callback cannot outlive this view: the timer goes with it.
    tick_ = executor_.postAfter(1, [this] {
        // The next tick is scheduled before the callback runs, so a callback that calls
        // stopTimeline cancels that new timer and the ticker ends.
        scheduleTick();
        if (onTick_)
            onTick_();
    });
}

std::string DebugView::virtualNowText(const std::string& locale) const
{
    return DateFormatter(DateStyle::mediumStyle, DateStyle::mediumStyle, viewModel_.timeZone.get(), locale)
        .string(clock_.now());
}

std::string DebugView::offsetDescription() const
{
    const double offset = clock_.now() - realClock_.now();
    // Differences under one second count as matching, so a clock at the real rate does not show
    // small drift.
    if (std::abs(offset) < 1)
        return "Virtual time matches real time";
    // Example: an offset of -5400 gives "1h 30m behind of real time".
    return durationText(std::abs(offset)) + (offset >= 1 ? " ahead" : " behind") + " of real time";
}

std::string DebugView::currentRateText() const
{
    return "Current rate: " + clock_.rate->label;
}

std::string DebugView::durationText(double seconds)
{
    // The clock's dates are finite but may lie far off: keep the conversion within 64 bits.
    const auto whole = static_cast<std::int64_t>(std::trunc(std::clamp(seconds, 0.0, 9e18)));
    if (whole < 60)
        return std::to_string(whole) + "s";
    if (whole < 3600)
        return std::to_string(whole / 60) + "m";
    // Example: 5430 s gives 1 hour and 90 - 60 = 30 minutes, "1h 30m"; 7200 s gives "2h" with no
    // minutes part.
    const std::int64_t hours = whole / 3600;
    const std::int64_t minutes = whole / 60 - 60 * hours;
    return std::to_string(hours) + "h" + (minutes == 0 ? "" : " " + std::to_string(minutes) + "m");
}

void DebugView::jumpBeforeNextReminder()
{
    // The lead is 25 minutes before maghrib and 15 minutes before every other prayer.
    jumpBefore([](PrayerInfo::Kind kind) { return kind == PrayerInfo::Kind::maghrib ? 25 * 60.0 : 15 * 60.0; });
}

void DebugView::jumpBeforeStickyReminder()
{
    jumpBefore([](PrayerInfo::Kind) { return 300.0; });
}

void DebugView::jumpBefore(const std::function<double(PrayerInfo::Kind)>& lead)
{
    const double now = clock_.now();
    // Today's schedule is searched before the next one; an empty schedule is skipped.
    for (const auto* schedule : {&viewModel_.schedule.get(), &viewModel_.nextSchedule.get()}) {
        if (!*schedule)
            continue;
        for (const PrayerInfo& prayer : (*schedule)->prayers) {
            // Sunrise is never a jump target.
            if (prayer.id == PrayerInfo::Kind::sunrise)
                continue;
            const double moment = prayer.time - lead(prayer.id);
            // The first prayer whose lead moment is still ahead wins, and the clock lands one
            // second before that moment. When no moment is ahead, the clock does not move.
            if (moment > now) {
                clock_.jump(moment - 1);
                return;
            }
        }
    }
}

}  // namespace zelmor
