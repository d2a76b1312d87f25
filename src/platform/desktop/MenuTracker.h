#pragma once

#include "async/Observed.h"

#include <functional>

namespace zelmor {

// The application's menus that are open right now. Main thread only.
class MenuTracker {
public:
    virtual ~MenuTracker() = default;

    // How many menus are open; never below 0.
    virtual int depth() const = 0;
    // Calls `changed` on a later turn after a menu opened or closed (or was destroyed while open).
    [[nodiscard]] virtual Subscription observeDepth(std::function<void()> changed) = 0;
};

}  // namespace zelmor
