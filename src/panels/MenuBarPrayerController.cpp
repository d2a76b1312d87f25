/*
 * Drives the tray popover from the tray item, the popover's callbacks and the model's state. The
 * constructor routes the popover's show, close, focus-loss and Escape callbacks and the item's
 * activation to private handlers and starts the state observer. Showing starts the click and
 * scroll monitors; closing stops them and collapses the model. teardown unhooks everything in one
 * guarded pass, so the destructor after an explicit teardown does nothing. outsideCloseAt_ links
 * handleOutsideClick and togglePopover so that one click on the item does not both close and
 * reopen the popover.
 */
#include "MenuBarPrayerController.h"

#include <algorithm>

namespace zelmor {

MenuBarPrayerController::MenuBarPrayerController(const Services& services)
    : services_(services),
      animState_(services.executor),
      panelModel_(services.viewModel),
      panelInteractions_(panelModel_, services.pointer, services.popover,
                         {.onOutsideClick = [this] { handleOutsideClick(); },
                          .canHandleScroll = [this] { return canHandleScroll(); },
                          .isEventInsidePanel = [this] { return eventBelongsToPanel(); }}),
      stateObserver_(services.viewModel.state.observed(), [this](NotchState, NotchState current) { stateDidChange(current); })
{
    // These callbacks capture this; teardown clears them before the controller goes away.
    services_.popover.onDidShow = [this] { popoverDidShow(); };
    services_.popover.onDidClose = [this] { popoverDidClose(); };
    services_.popover.onFocusLost = [this] { handleOutsideClick(); };
    services_.popover.onEscape = [this] { escapePressed(); };
    activation_ = services_.statusItem.observeActivation([this] { togglePopover(); });
    services_.statusItem.setVisible(true);
    stateObserver_.start();
}

MenuBarPrayerController::~MenuBarPrayerController()
{
    teardown();
}

void MenuBarPrayerController::showPopover()
{
    // After teardown, outside calls open nothing.
    if (isTornDown_)
        return;
    const std::optional<Rect> anchor = services_.statusItem.anchor();
    if (!anchor)
        return;
    NotchViewModel& model = services_.viewModel;
    // Opening while idle expands the model first, so the state read next is the state after
    // ToggleExpanded.
    if (model.state.get() == NotchState::idle)
        model.send(NotchViewModel::ToggleExpanded{});
    const bool onboarding = model.state.get() == NotchState::onboarding;
    services_.popover.setAsksForTyping(onboarding);
    if (onboarding)
        services_.appHost.activate();
    // Setting false before the show and true after it gives the content's slide-in a fresh start
    // on each show.
    animState_.appeared.set(false);
    services_.popover.show(*anchor);
    // Onboarding needs the keyboard: the application is activated before the show and the popover
    // after it, so the e-mail field can take keys.
    if (onboarding)
        services_.popover.activate();
    animState_.appeared.set(true);
}

void MenuBarPrayerController::togglePopover()
{
    if (services_.popover.isShown()) {
        services_.popover.close();
        return;
    }
    // The second half of a click on the item that already closed the popover.
    if (outsideCloseAt_ && services_.executor.monotonicNow() - *outsideCloseAt_ < doubledClickWindow)
        return;
    showPopover();
}

void MenuBarPrayerController::teardown()
{
    if (isTornDown_)
        return;
    isTornDown_ = true;
    activation_.reset();
    onboardingOpen_.cancel();
    stateObserver_.stop();
    panelInteractions_.stopClickMonitors();
    panelInteractions_.stopScrollMonitor();
    services_.popover.onDidShow = nullptr;
    services_.popover.onDidClose = nullptr;
    services_.popover.onFocusLost = nullptr;
    services_.popover.onEscape = nullptr;
    // The callbacks were cleared first, so this close never reaches popoverDidClose and sends no
    // Collapse.
    services_.popover.close();
    services_.statusItem.setVisible(false);
}

void MenuBarPrayerController::popoverDidShow()
{
    panelInteractions_.startClickMonitors();
    panelInteractions_.startScrollMonitor();
    if (services_.viewModel.state.get() != NotchState::onboarding)
        services_.viewModel.send(NotchViewModel::RefreshPrayerTimes{});
}

void MenuBarPrayerController::popoverDidClose()
{
    panelInteractions_.stopClickMonitors();
    panelInteractions_.stopScrollMonitor();
    services_.viewModel.send(NotchViewModel::Collapse{});
}

void MenuBarPrayerController::handleOutsideClick()
{
    if (menuTrackingDepth() > 0 || services_.viewModel.state.get() == NotchState::onboarding)
        return;
    // The time lets togglePopover ignore the activation that the same click produces.
    outsideCloseAt_ = services_.executor.monotonicNow();
    services_.popover.close();
}

// Escape closes the popover as it closes a desktop's pop-ups, unless a menu is open (it closes the
// menu) or onboarding shows (a click elsewhere does not close it either).
void MenuBarPrayerController::escapePressed()
{
    if (menuTrackingDepth() > 0 || services_.viewModel.state.get() == NotchState::onboarding)
        return;
    services_.popover.close();
}

bool MenuBarPrayerController::canHandleScroll() const
{
    return menuTrackingDepth() <= 0;
}

bool MenuBarPrayerController::eventBelongsToPanel() const
{
    const Point pointer = services_.pointer.position();
    if (services_.popover.contains(pointer))
        return true;
    const std::optional<Rect> item = services_.statusItem.anchor();
    // A zero-width anchor counts as no place, so the pointer never matches it.
    return item && item->width > 0 && contains(*item, pointer);
}

void MenuBarPrayerController::stateDidChange(NotchState current)
{
    services_.popover.setAsksForTyping(current == NotchState::onboarding);
    // Any state change updates typing. Only entering onboarding while the popover is closed
    // schedules an open after onboardingOpenDelay.
    if (current != NotchState::onboarding || services_.popover.isShown())
        return;
    onboardingOpen_ = services_.executor.postAfter(onboardingOpenDelay, [this] {
        // The state and the popover are checked again when the timer fires, since either may have
        // changed during the wait.
        if (services_.viewModel.state.get() == NotchState::onboarding && !services_.popover.isShown())
            showPopover();
    });
}

int MenuBarPrayerController::menuTrackingDepth() const
{
    // A negative depth from the tracker reads as no menu open.
    return std::max(0, services_.menus.depth());
}

}  // namespace zelmor
