#pragma once

#include "async/Observed.h"

#include <QPainterPath>

#include <functional>

namespace zelmor {

// A view that draws only inside one outline, so that its window can take that outline as its
// shape and cover no more of the screen than it. Main thread only.
class ShapedView {
public:
    virtual ~ShapedView() = default;

    // The outline in the view's own coordinates; nothing the view draws lies outside it.
    virtual QPainterPath outline() const = 0;
    // Whether the outline is still on its way (a spring or a curve moves it).
    virtual bool isOutlineMoving() const = 0;
    // Calls `changed` after each frame that moved the outline, and once when it comes to rest.
    [[nodiscard]] virtual Subscription observeOutline(std::function<void()> changed) = 0;
};

}  // namespace zelmor
