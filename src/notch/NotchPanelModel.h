#pragma once

#include "NotchState.h"
#include "async/Observed.h"

namespace zelmor {

// The events a panel's window sends on its own: the pointer entering or leaving the pill, a click
// outside the expanded panel, and a horizontal swipe over it.
enum class NotchPanelEvent { enterHover, exitHover, collapse, toggleDetail };

// What the panel's window logic needs of the notch model: its state, observed, and the few
// events it sends. Main thread only.
class NotchPanelModel {
public:
    virtual ~NotchPanelModel() = default;

    virtual const Observed<NotchState>& panelState() const = 0;
    // Reduces the event at once: the state has its new value when this returns.
    virtual void send(NotchPanelEvent event) = 0;
};

}  // namespace zelmor
