#pragma once

#include "NotchPanelModel.h"
#include "ScrollEvent.h"
#include "async/Observed.h"
#include "platform/desktop/PointerMonitor.h"

#include <functional>
#include <optional>

namespace zelmor {

// Closes an expanded panel when the user clicks outside it, and turns a horizontal swipe over it
// into `toggleDetail`, at most once per gesture. It knows no windows: its owner says what an
// outside click does, whether a swipe may act now and whether the pointer is over the panel.
// Main thread only; nothing runs before a monitor is started, and nothing after destruction.
class PanelInteractionController {
public:
    struct Callbacks {
        std::function<void()> onOutsideClick;
        std::function<bool()> canHandleScroll;
        std::function<bool()> isEventInsidePanel;  // read at the event: the pointer is over the panel
    };

    // `model`, `pointer` and `scrolls` outlive the controller.
    PanelInteractionController(NotchPanelModel& model, PointerMonitor& pointer, ScrollSource& scrolls,
                               Callbacks callbacks);

    // A press anywhere, in this application or another, is outside unless the pointer is over
    // the panel. Starting twice watches once.
    void startClickMonitors();
    void stopClickMonitors();
    void startScrollMonitor();
    void stopScrollMonitor();
    bool clickMonitorsRunning() const { return clickMonitor_.has_value(); }
    bool scrollMonitorRunning() const { return scrollMonitor_.has_value(); }

    // The swipe rule for one scroll event.
    void handleScroll(const ScrollEvent& event);

private:
    static constexpr double swipeThreshold = 20;

    void handlePress();

    NotchPanelModel& model_;
    PointerMonitor& pointer_;
    ScrollSource& scrolls_;
    Callbacks callbacks_;
    // One press monitor stands for the two click monitors: it sees every application's presses.
    std::optional<Subscription> clickMonitor_;
    std::optional<Subscription> scrollMonitor_;
    bool swipeConsumed_ = false;
    double swipeAccumX_ = 0;
};

}  // namespace zelmor
