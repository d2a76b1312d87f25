/*
 * Turns pointer presses and horizontal scrolls into panel actions. Each start method subscribes
 * once and keeps the subscription, and each stop method drops it. A press that is not over the
 * panel calls onOutsideClick. Scroll distance adds up within a gesture, and once it passes the
 * threshold in the direction the expanded state allows, toggleDetail is sent at most once per
 * gesture.
 */
#include "PanelInteractionController.h"

namespace zelmor {

PanelInteractionController::PanelInteractionController(NotchPanelModel& model, PointerMonitor& pointer,
                                                       ScrollSource& scrolls, Callbacks callbacks)
    : model_(model), pointer_(pointer), scrolls_(scrolls), callbacks_(std::move(callbacks))
{
}

void PanelInteractionController::startClickMonitors()
{
    // A second start returns here, so presses are never handled twice.
    if (clickMonitor_)
        return;
    clickMonitor_ = pointer_.observePresses([this] { handlePress(); });
}

void PanelInteractionController::stopClickMonitors()
{
    clickMonitor_.reset();
}

void PanelInteractionController::startScrollMonitor()
{
    if (scrollMonitor_)
        return;
    scrollMonitor_ = scrolls_.observeScrolls([this](const ScrollEvent& event) { handleScroll(event); });
}

void PanelInteractionController::stopScrollMonitor()
{
    scrollMonitor_.reset();
}

void PanelInteractionController::handlePress()
{
    if (!callbacks_.isEventInsidePanel())
        callbacks_.onOutsideClick();
}

void PanelInteractionController::handleScroll(const ScrollEvent& event)
{
    if (!callbacks_.canHandleScroll() || !callbacks_.isEventInsidePanel())
        return;
    const NotchState state = model_.panelState().get();
    if (!isExpanded(state))
        return;
    // A new gesture starts counting from zero. Later events of a gesture that already toggled are
    // ignored until the next gesture begins.
    if (event.beginsGesture) {
        swipeConsumed_ = false;
        swipeAccumX_ = 0;
    } else if (swipeConsumed_) {
        return;
    }
    swipeAccumX_ += event.deltaX;
    // The threshold is strict. From expanded, deltas of -8, -8 and -8 sum to -24, which is below
    // -20, so the panel toggles. From expandedDetail the sum must exceed +20.
    const bool towardsDetail = state == NotchState::expanded && swipeAccumX_ < -swipeThreshold;
    const bool towardsFirstPage = state == NotchState::expandedDetail && swipeAccumX_ > swipeThreshold;
    if (towardsDetail || towardsFirstPage) {
        // The flag is set before sending, so the rest of the same swipe cannot toggle the panel
        // back.
        swipeConsumed_ = true;
        model_.send(NotchPanelEvent::toggleDetail);
    }
}

}  // namespace zelmor
