/*
 * Implements virtual time as a linear map from real time: virtual = virtualAnchor + (real −
 * realAnchor) × rate, and a paused rate freezes it at virtualAnchor. Each change of date or rate
 * first reanchors, pinning the chosen virtual date to real now, so a new rate applies only from
 * that moment. Every change then raises changeID last. While developer tools are unavailable,
 * every reading is real time.
 */
#include "core/AppClock.h"

#include <algorithm>
#include <cmath>

namespace zelmor {

namespace {

// Seconds by which virtual and real time may drift apart before the clock counts as offset.
constexpr double offsetTolerance = 0.5;

}  // namespace

const std::array<AppClock::Rate, 5>& AppClock::Rate::choices()
{
    static const std::array<Rate, 5> rates = {{
        {0, "Paused"},
        {1, "1\u00d7"},
        {5, "5\u00d7"},
        {30, "30\u00d7"},
        {120, "120\u00d7"},
    }};
    return rates;
}

AppClock::AppClock(Executor& executor, const WallClock& wallClock, bool available)
    : realAnchor(executor, wallClock.now()),
      virtualAnchor(executor, realAnchor.get()),
      rate(executor, Rate{}),
      changeID(executor, 0),
      isAvailable(executor, available),
      wallClock_(wallClock)
{
}

double AppClock::now() const
{
    return virtualDate(wallClock_.now());
}

double AppClock::virtualDate(double realDate) const
{
    if (!isAvailable.get())
        return realDate;
    if (isPaused())
        return virtualAnchor.get();
    // Example: with anchors at real 1000 and virtual 5000 and a rate of 30, real 1002 gives
    // virtual 5060.
    return virtualAnchor.get() + (realDate - realAnchor.get()) * rate->value;
}

bool AppClock::isOffset() const
{
    if (!isAvailable.get())
        return false;
    // Any rate other than the default counts as offset, even one whose value matches but whose
    // label differs.
    if (rate.get() != Rate{})
        return true;
    const double virtualNow = now();
    return std::abs(virtualNow - wallClock_.now()) > offsetTolerance;
}

void AppClock::setAvailable(bool available)
{
    if (isAvailable.get() == available)
        return;
    // Resetting first leaves the anchors equal and the rate at 1, so virtual time matches real
    // time whenever availability returns; changeID rises twice.
    if (!available)
        reset();
    isAvailable.set(available);
    noteChange();
}

void AppClock::reset()
{
    const double realNow = wallClock_.now();
    realAnchor.set(realNow);
    virtualAnchor.set(realNow);
    rate.set(Rate{});
    noteChange();
}

void AppClock::realClockMoved()
{
    noteChange();
}

void AppClock::advance(double seconds)
{
    const double virtualDate = now() + seconds;
    // A finite step can still overflow: twice 1e308 would make every deadline due at once.
    if (!isAvailable.get() || !std::isfinite(virtualDate))
        return;
    reanchor(virtualDate);
    noteChange();
}

void AppClock::jump(double virtualDate)
{
    if (!isAvailable.get() || !std::isfinite(virtualDate))
        return;
    reanchor(virtualDate);
    noteChange();
}

void AppClock::setRate(Rate newRate)
{
    if (!isAvailable.get() || !std::isfinite(newRate.value) || newRate == rate.get())
        return;
    // Reanchoring at the old rate before switching keeps virtual time continuous. Example: at
    // virtual 5060 with rate 30, switching to 5 keeps 5060 now and adds 5 per real second
    // afterwards.
    reanchor(now());
    rate.set(std::move(newRate));
    noteChange();
}

std::optional<double> AppClock::realDelay(double virtualDeadline) const
{
    if (!isAvailable.get())
        return std::max(0.0, virtualDeadline - wallClock_.now());
    if (isPaused())
        return std::nullopt;
    // Example: a deadline 60 virtual seconds away at rate 30 is 2 real seconds away.
    return std::max(0.0, (virtualDeadline - now()) / rate->value);
}

// Makes `virtualDate` correspond to real now; the rate carries on from there.
void AppClock::reanchor(double virtualDate)
{
    virtualAnchor.set(virtualDate);
    realAnchor.set(wallClock_.now());
}

void AppClock::noteChange()
{
    changeID.set(changeID.get() + 1);
}

}  // namespace zelmor
