#include "DockPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zelmor {

namespace {

// More requests than a window manager ever leaves unanswered: the oldest are forgotten.
constexpr std::size_t keptRequests = 32;

// Lengths this close are one: a fractional scale rounds the window's device pixels, which read back
// in logical pixels may differ by one. A border adds two to the frame's size.
bool same(double a, double b)
{
    return std::abs(a - b) <= 1;
}

bool samePlace(const Rect& a, const Rect& b)
{
    return same(a.x, b.x) && same(a.y, b.y);
}

bool sameSize(const Rect& a, const Rect& b)
{
    return same(a.width, b.width) && same(a.height, b.height);
}

bool sameRect(const Rect& a, const Rect& b)
{
    return samePlace(a, b) && sameSize(a, b);
}

}  // namespace

void DockPlacement::asked(const Rect& rect)
{
    if (!requests_.empty() && requests_.back() == rect)
        return;
    requests_.push_back(rect);
    if (requests_.size() > keptRequests)
        requests_.erase(requests_.begin());
}

DockPlacement::Verdict DockPlacement::placed(const Rect& window, const Rect& frame)
{
    const auto honoured =
        std::find_if(requests_.rbegin(), requests_.rend(), [&](const Rect& request) { return sameRect(request, window); });
    if (honoured != requests_.rend() && sameRect(frame, window)) {
        requests_.erase(requests_.begin(), std::prev(honoured.base()));  // older ones are answered
        return Verdict::honoured;
    }
    return isInFlight(window) && isInFlight(frame) ? Verdict::inFlight : Verdict::refused;
}

// A place that some request asked for, with a size that some request asked for.
bool DockPlacement::isInFlight(const Rect& rect) const
{
    const bool place =
        std::any_of(requests_.begin(), requests_.end(), [&](const Rect& request) { return samePlace(request, rect); });
    const bool size =
        std::any_of(requests_.begin(), requests_.end(), [&](const Rect& request) { return sameSize(request, rect); });
    return place && size;
}

}  // namespace zelmor
