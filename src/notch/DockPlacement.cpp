#include "DockPlacement.h"

#include <algorithm>
#include <cstddef>

namespace zelmor {

namespace {

// More requests than a window manager ever leaves unanswered: the oldest are forgotten.
constexpr std::size_t keptRequests = 32;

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
    const auto honoured = std::find(requests_.rbegin(), requests_.rend(), window);
    if (honoured != requests_.rend() && frame == window) {
        requests_.erase(requests_.begin(), std::prev(honoured.base()));  // older ones are answered
        return Verdict::honoured;
    }
    return isInFlight(window) && isInFlight(frame) ? Verdict::inFlight : Verdict::refused;
}

// A place that some request asked for, with a size that some request asked for.
bool DockPlacement::isInFlight(const Rect& rect) const
{
    const bool place = std::any_of(requests_.begin(), requests_.end(),
                                   [&](const Rect& request) { return request.x == rect.x && request.y == rect.y; });
    const bool size = std::any_of(requests_.begin(), requests_.end(),
                                  [&](const Rect& request) { return request.size() == rect.size(); });
    return place && size;
}

}  // namespace zelmor
