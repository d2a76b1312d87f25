#pragma once

#include "platform/desktop/ScreenDescription.h"
#include "async/Observed.h"

#include <functional>
#include <optional>
#include <vector>

namespace zelmor {

// The window system's screens. Main thread only.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;

    // Every screen, in the window system's order.
    virtual std::vector<ScreenDescription> screens() const = 0;
    // The screen holding the focused window (the primary one when none is focused); absent
    // when there is no screen at all.
    virtual std::optional<ScreenDescription> mainScreen() const = 0;
    // Calls `changed` on a later turn whenever screens are added, removed or change geometry or
    // work area.
    [[nodiscard]] virtual Subscription observeChanges(std::function<void()> changed) = 0;
};

}  // namespace zelmor
