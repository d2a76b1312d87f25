#pragma once

#include "async/Executor.h"
#include "platform/desktop/ScreenDescription.h"

#include <functional>
#include <optional>
#include <vector>

namespace zelmor {

// Infers that the pointer left the region where it is seen, from its last reports. Where the
// pointer is seen only over X windows (XWayland), nothing may tell of it leaving them for a
// Wayland window or the shell's bar, not even a leave: its last report stays its position. But
// a pointer that moves within the seen region is reported every few milliseconds; so when the
// last reports were carrying it beyond that region, in the direction they went and at their pace,
// and silence follows, it went there. A hand slows down before it rests, so a motion that was
// slowing down short of the edge leaves the pointer where it is; a first report after a pause
// far from where the pointer rested (an arrival) tells no direction. A pointer that leaves from
// rest within a single report tells nothing of it. The window reaches a margin beyond the hover
// zone on its sides and below it, where a leave is seen on its way; but the pill hangs from the
// top of the work area, past which the pointer goes on unseen (into a bar, or a screen above):
// there a pointer heading up that stops dead on the pill and one that goes on are seen alike, and
// the X server tells them apart no better (GNOME Shell tells XWayland of no leave for its bar or
// its desktop), so only a pointer last seen close to the top is taken past it.
// Main thread only; the executor's monotonic clock times the reports.
class PointerDepartureWatch {
public:
    // With no report for this long after a motion heading out, the pointer left.
    static constexpr double silence = 0.3;

    // `departed` is called on a later turn, once per departure; `executor` outlives the watch.
    PointerDepartureWatch(Executor& executor, std::function<void()> departed);
    ~PointerDepartureWatch();
    PointerDepartureWatch(const PointerDepartureWatch&) = delete;
    PointerDepartureWatch& operator=(const PointerDepartureWatch&) = delete;

    // Where a report can come from (global logical pixels), and the screens of the desktop, whose
    // outline the pointer cannot leave; a motion under way is judged again against them.
    void setSeenRegion(const Rect& seen, std::vector<Rect> desktop);
    // The window moved by `shift`. XWayland places a report by the window's origin, while the
    // compositor may still place the pointer by where the window was: the next report may be off
    // by that move.
    void windowMoved(Point shift);
    // A motion report: the pointer is at `position` now.
    void reportMotion(Point position);
    // Forgets the motion and any departure it pointed to: something else told where the pointer is.
    void reset();
    // Whether the last reports carried the pointer beyond the seen region and silence has
    // followed, not yet for long enough to call it a departure.
    bool isDeparting() const { return timer_.isArmed(); }

private:
    struct Report {
        Point position;
        double time;
    };

    Point unskewed(Point position);
    void judge();
    bool headsOut() const;
    Point withinDesktop(Point point) const;
    bool stopsShortOfTheTop() const;

    Executor& executor_;
    std::function<void()> departed_;
    Rect seen_;
    std::vector<Rect> desktop_;
    std::optional<Point> lastReported_;  // as it came, to know a report again
    Point skew_;                         // the window's moves since the last report
    std::optional<Report> last_;
    std::optional<Point> step_;          // from the report before the last, within the motion
    std::optional<Point> stepBefore_;    // the one before it; zero when the motion set off from rest
    TimerHandle timer_;
};

}  // namespace zelmor
