#pragma once

#include "async/Executor.h"
#include "async/ObservedField.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zelmor {

// The clock all prayer logic reads. It is real time unless developer tools are available; then
// virtual time can be paused, sped up, stepped or set. Dates are seconds since the Unix epoch,
// always finite. Main thread only. Every field is observable; only the clock writes them, and
// each operation writes `changeID` last, so an observer of it sees the clock's new state.
class AppClock {
public:
    // A field outside code may read and observe but not write: `changeID` never goes down.
    template <class T>
    using Field = ObservedField<AppClock, T>;

    struct Rate {
        double value = 1.0;            // virtual seconds per real second; 0 or less pauses
        std::string label = "1\u00d7";  // what the developer window shows

        // The rates the developer window offers, in order.
        static const std::array<Rate, 5>& choices();

        friend bool operator==(const Rate&, const Rate&) = default;
    };

    AppClock(Executor& executor, const WallClock& wallClock, bool isAvailable);
    AppClock(const AppClock&) = delete;
    AppClock& operator=(const AppClock&) = delete;

    double now() const;
    double virtualDate(double realDate) const;
    // Whether virtual time differs from real time: another rate, or more than half a second apart.
    bool isOffset() const;

    // Switching off first resets to real time.
    void setAvailable(bool available);
    // Back to real time at the normal rate, whether available or not.
    void reset();
    // The real clock was set, stepped or resumed after a sleep: real and virtual time moved with
    // it, so everything waiting for one of its moments arms again. Raises `changeID`, whether
    // available or not.
    void realClockMoved();
    // The operations below do nothing while virtual time is unavailable, and ignore arguments,
    // and results, that are not finite.
    void advance(double seconds);
    void jump(double virtualDate);
    void setRate(Rate newRate);

    // Real seconds until virtual time reaches `virtualDeadline` (0 once it has passed); none while
    // paused, when only a change of the clock can bring the deadline nearer.
    std::optional<double> realDelay(double virtualDeadline) const;

    Field<double> realAnchor;
    Field<double> virtualAnchor;
    Field<Rate> rate;
    Field<std::int64_t> changeID;
    Field<bool> isAvailable;

private:
    bool isPaused() const { return !(rate->value > 0); }
    void reanchor(double virtualDate);
    void noteChange();

    const WallClock& wallClock_;
};

}  // namespace zelmor
