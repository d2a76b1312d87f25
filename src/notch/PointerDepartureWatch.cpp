#include "PointerDepartureWatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zelmor {

namespace {

// How far a motion is judged to go on, in its last steps. The last report before the pointer
// leaves is at most a step or two from the edge (a compositor passes on one report a frame, and a
// busy turn takes two moves as one, so a quick hand's steps grow unevenly): a pointer last seen
// further inside would have been seen again on its way out, and rests where it stopped, however
// quick it came. A hand about to rest slows down, to a pixel or two a step at the end, so only a
// pointer resting within a few pixels of the edge is taken for gone. One setting off from rest
// speeds up, at a pace its first step does not tell yet; one that sped up goes on further, the
// more so as it sped up.
constexpr double stepsAhead = 2;
constexpr double startingStepsAhead = 4;
constexpr double mostSpeedUp = 3;
// A report after a pause this close to where the pointer rested is its first step from there;
// one further away may come after the pointer went and came back unseen.
constexpr double firstStepReach = 32;
// Up past the seen region's top, a motion is taken to go on only from this close: within two of
// its steps (a compositor may pass on two moves as one), and nearer to the top than the middle of
// the pill, which hangs 20 px below a bar. A pointer that stops dead on the pill's middle or below
// it, however quick, rests there.
constexpr double topStepsAhead = 2;
constexpr double topReach = 18;

double length(Point vector)
{
    return std::hypot(vector.x, vector.y);
}

double distance(Point from, Point to)
{
    return length({to.x - from.x, to.y - from.y});
}

}  // namespace

PointerDepartureWatch::PointerDepartureWatch(Executor& executor, std::function<void()> departed)
    : executor_(executor), departed_(std::move(departed))
{
}

PointerDepartureWatch::~PointerDepartureWatch()
{
    timer_.cancel();
}

void PointerDepartureWatch::setSeenRegion(const Rect& seen, std::vector<Rect> desktop)
{
    if (seen == seen_ && desktop == desktop_)
        return;
    seen_ = seen;
    desktop_ = std::move(desktop);
    judge();
}

void PointerDepartureWatch::windowMoved(Point shift)
{
    skew_.x += shift.x;
    skew_.y += shift.y;
}

void PointerDepartureWatch::reportMotion(Point reported)
{
    // XWayland reports a move once per device it came through: the second report, and one of a
    // pointer pushed against the screen's edge, tell nothing new.
    if (reported == lastReported_)
        return;
    lastReported_ = reported;
    const Point position = unskewed(reported);
    const double now = executor_.monotonicNow();
    if (last_ && now - last_->time <= silence) {
        stepBefore_ = step_;
        step_ = Point{position.x - last_->position.x, position.y - last_->position.y};
    } else if (last_ && distance(last_->position, position) <= firstStepReach) {
        stepBefore_ = Point{};  // at rest
        step_ = Point{position.x - last_->position.x, position.y - last_->position.y};
    } else {
        step_.reset();
        stepBefore_.reset();
    }
    last_ = Report{position, now};
    judge();
}

void PointerDepartureWatch::reset()
{
    timer_.cancel();
    lastReported_.reset();
    skew_ = {};
    last_.reset();
    step_.reset();
    stepBefore_.reset();
}

// After the window moved, the report as it came or as it would be without that move: whichever
// goes on from where the motion was heading.
Point PointerDepartureWatch::unskewed(Point reported)
{
    const Point skew = std::exchange(skew_, Point{});
    if ((skew.x == 0 && skew.y == 0) || !last_)
        return reported;
    Point expected = last_->position;
    if (step_ && executor_.monotonicNow() - last_->time <= silence)
        expected = {expected.x + step_->x, expected.y + step_->y};
    const Point shifted{reported.x - skew.x, reported.y - skew.y};
    return distance(shifted, expected) < distance(reported, expected) ? shifted : reported;
}

// Arms the departure for the end of the silence after the last report, or cancels it. A motion
// followed by a longer silence than that ended where it was last seen.
void PointerDepartureWatch::judge()
{
    timer_.cancel();
    if (!headsOut())
        return;
    const double due = last_->time + silence - executor_.monotonicNow();
    if (due < 0)
        return;
    timer_ = executor_.postAfter(due, [this] {
        reset();
        departed_();
    });
}

bool PointerDepartureWatch::headsOut() const
{
    if (!last_ || !step_)
        return false;
    double ahead = stepsAhead;
    if (stepBefore_ && length(*stepBefore_) == 0)
        ahead = startingStepsAhead;
    else if (stepBefore_)
        ahead = stepsAhead * std::clamp(length(*step_) / length(*stepBefore_), 1.0, mostSpeedUp);
    const Point reached = withinDesktop({last_->position.x + step_->x * ahead, last_->position.y + step_->y * ahead});
    return !contains(seen_, reached) && !stopsShortOfTheTop();
}

// The pointer stops at the desktop's edges, not at a screen's edge that another screen continues:
// a point beyond them is where the pointer is pushed against them, the nearest point of a screen.
Point PointerDepartureWatch::withinDesktop(Point point) const
{
    std::optional<Point> nearest;
    for (const Rect& screen : desktop_) {
        if (screen.width <= 0 || screen.height <= 0)
            continue;
        const Point clamped{std::clamp(point.x, screen.x, screen.maxX() - 1), std::clamp(point.y, screen.y, screen.maxY() - 1)};
        if (!nearest || distance(point, clamped) < distance(point, *nearest))
            nearest = clamped;
    }
    return nearest.value_or(point);
}

// Whether the motion heads out through the seen region's top before a side, from further below it
// than a pointer going on past the top is last seen.
bool PointerDepartureWatch::stopsShortOfTheTop() const
{
    const Point from = last_->position;
    const Point step = *step_;
    if (step.y >= 0)
        return false;
    const double stepsToTop = std::max(0.0, from.y - seen_.y) / -step.y;
    double stepsToSide = std::numeric_limits<double>::infinity();
    if (step.x < 0)
        stepsToSide = std::max(0.0, from.x - seen_.x) / -step.x;
    else if (step.x > 0)
        stepsToSide = std::max(0.0, seen_.maxX() - from.x) / step.x;
    if (stepsToSide < stepsToTop)
        return false;
    return stepsToTop > topStepsAhead || stepsToTop * length(step) > topReach;
}

}  // namespace zelmor
