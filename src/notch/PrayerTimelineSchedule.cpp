#include "notch/PrayerTimelineSchedule.h"

#include <algorithm>
#include <cmath>

namespace zelmor {

namespace {

// A prayer time this close after an entry is already shown by it.
constexpr double prayerEntryTolerance = 0.5;

}  // namespace

PrayerTimelineSchedule::Entries PrayerTimelineSchedule::entries(double start) const
{
    std::vector<double> prayerDates;
    for (const auto* day : {&schedule, &nextSchedule}) {
        if (!*day)
            continue;
        for (const PrayerInfo& prayer : (*day)->prayers) {
            if (prayer.time > start)
                prayerDates.push_back(prayer.time);
        }
    }
    std::sort(prayerDates.begin(), prayerDates.end());
    const bool perSecond = isVirtual || isStickyReminder;
    return Entries(start, std::move(prayerDates), Calendar::gregorian(timeZone),
                   perSecond ? std::optional(1.0) : std::nullopt);
}

double PrayerTimelineSchedule::Entries::next()
{
    const double current = nextDate_;
    if (interval_) {
        nextDate_ = current + *interval_;
        return current;
    }
    const double boundary = endOfMinute(current);
    const auto prayer = std::find_if(prayerDates_.begin(), prayerDates_.end(),
                                     [current](double date) { return date > current + prayerEntryTolerance; });
    nextDate_ = prayer != prayerDates_.end() && *prayer < boundary ? *prayer : boundary;
    return current;
}

// The end of the calendar minute holding `date`: a date on a boundary lies in the minute that
// starts there. The zone's own seconds count, for the zones whose offset is not whole minutes.
double PrayerTimelineSchedule::Entries::endOfMinute(double date) const
{
    const auto components = calendar_.components(date);
    if (!components)
        return date + 60;
    const double end = std::floor(date) - components->second + 60;
    return end > date ? end : date + 60;
}

}  // namespace zelmor
