#pragma once

#include "async/Observed.h"

namespace zelmor {

// Whether the popover's content has appeared: showPopover() sets it false, shows the popover,
// then sets it true, and the content slides 8 px down into place while it fades in.
struct MenuBarAnimationState {
    explicit MenuBarAnimationState(Executor& executor) : appeared(executor, false) {}
    Observed<bool> appeared;
};

}  // namespace zelmor
