#pragma once

#include "platform/desktop/ScreenDescription.h"
#include "async/Observed.h"

#include <cstdint>
#include <functional>

namespace zelmor {

// The pointer over the whole desktop, above our windows and other applications' alike. It only
// observes: every move and click still reaches the window it was meant for. Main thread only.
class PointerMonitor {
public:
    virtual ~PointerMonitor() = default;

    // Where the pointer is now, in global logical pixels.
    virtual Point position() const = 0;
    // Calls `moved` on a later turn after the pointer moved, with or without a button held.
    // Several moves within one turn are one call.
    [[nodiscard]] virtual Subscription observeMoves(std::function<void()> moved) = 0;
    // Calls `pressed` on a later turn after a mouse button went down, wherever it was.
    [[nodiscard]] virtual Subscription observePresses(std::function<void()> pressed) = 0;
    // The window system's time of the last press reported (X server milliseconds), 0 before any: a
    // request made in answer to a press carries it.
    virtual std::uint32_t lastPressTime() const = 0;
};

}  // namespace zelmor
