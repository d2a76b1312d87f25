#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "async/ScopedTimer.h"
#include "notch/NotchViewModel.h"
#include "notch/PrayerTimelineSchedule.h"
#include "notch/PrayerTimelineValues.h"

#include <functional>
#include <optional>
#include <vector>

namespace zelmor {

// Keeps time-dependent content current: hands `content` a fresh snapshot at every entry of the
// timeline schedule made from the model (minute boundaries and prayer times, or every second while
// the clock is shifted or a sticky reminder counts down), and makes the schedule again, starting
// now, whenever one of its inputs changes. One executor timer waits for the next entry; a timer
// that fires after the entry following it (a machine waking from sleep) starts again at the
// current time instead of replaying what was missed, as does one that fires before its entry (the
// wall clock was set back), instead of showing a time still to come. Main thread only; the model, the executor
// and the wall clock outlive the reader.
class PrayerTimelineReader {
public:
    using Content = std::function<void(const PrayerTimelineValues&)>;

    // Hands `content` the first snapshot at once.
    PrayerTimelineReader(NotchViewModel& model, Executor& executor, const WallClock& wallClock, Content content);
    PrayerTimelineReader(const PrayerTimelineReader&) = delete;
    PrayerTimelineReader& operator=(const PrayerTimelineReader&) = delete;

private:
    void inputChanged();
    // Makes the schedule from the inputs and starts its entries now.
    void rebuild();
    void startAt(double date);
    void entryDue();
    void show(double entryDate);
    void arm();

    NotchViewModel& model_;
    Executor& executor_;
    const WallClock& wallClock_;
    Content content_;
    std::vector<Subscription> subscriptions_;
    ScopedTimer rebuildTimer_;  // one rebuild per turn, however many inputs changed
    PrayerTimelineSchedule schedule_;
    std::optional<PrayerTimelineSchedule::Entries> entries_;
    double pendingEntry_ = 0;    // what the timer waits for
    double followingEntry_ = 0;  // the entry after it
    ScopedTimer entryTimer_;
};

}  // namespace zelmor
