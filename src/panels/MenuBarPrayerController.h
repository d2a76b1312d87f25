#pragma once

#include "MenuBarAnimationState.h"
#include "PopoverWindow.h"
#include "async/ScopedTimer.h"
#include "notch/NotchStateObserver.h"
#include "notch/NotchViewModel.h"
#include "notch/NotchViewModelPanel.h"
#include "notch/PanelInteractionController.h"
#include "platform/desktop/AppHost.h"
#include "platform/desktop/MenuTracker.h"
#include "platform/desktop/PointerMonitor.h"
#include "platform/desktop/StatusItem.h"

#include <optional>

namespace zelmor {

// The tray presentation: the tray item opens and closes a popover with the expanded panel (or
// the onboarding). It drives the model only by events: opening while idle expands the panel,
// showing outside onboarding refreshes the prayer times, closing collapses. Outside clicks close
// the popover unless a menu is open or onboarding shows, and so does Escape; a swipe over it
// switches the page unless a menu is open. Main thread only; everything given outlives it.
class MenuBarPrayerController {
public:
    struct Services {
        NotchViewModel& viewModel;
        StatusItem& statusItem;
        PopoverWindow& popover;
        PointerMonitor& pointer;
        MenuTracker& menus;
        AppHost& appHost;
        Executor& executor;
    };

    // The wait before onboarding opens the popover by itself.
    static constexpr double onboardingOpenDelay = 0.2;
    // A StatusNotifierItem belongs to another process: a click on it while the popover shows
    // arrives first as an outside click, then as an activation. An activation this soon after an
    // outside click closed the popover does not reopen it.
    static constexpr double doubledClickWindow = 0.3;

    // Shows the tray item and starts observing the state.
    explicit MenuBarPrayerController(const Services& services);
    // Tears down when that has not happened yet.
    ~MenuBarPrayerController();
    MenuBarPrayerController(const MenuBarPrayerController&) = delete;
    MenuBarPrayerController& operator=(const MenuBarPrayerController&) = delete;

    bool isPopoverShown() const { return services_.popover.isShown(); }
    // Opens the popover under the tray item; nothing while the item's place is unknown.
    void showPopover();
    // Removes observers and monitors, closes the popover without a `collapse`, hides the item.
    void teardown();

    // The tray item's click.
    void togglePopover();
    MenuBarAnimationState& animationState() { return animState_; }

private:
    void popoverDidShow();
    void popoverDidClose();
    void handleOutsideClick();
    void escapePressed();
    bool canHandleScroll() const;
    bool eventBelongsToPanel() const;
    void stateDidChange(NotchState current);
    int menuTrackingDepth() const;

    Services services_;
    MenuBarAnimationState animState_;
    NotchViewModelPanel panelModel_;
    PanelInteractionController panelInteractions_;
    NotchStateObserver stateObserver_;
    Subscription activation_;
    ScopedTimer onboardingOpen_;
    std::optional<double> outsideCloseAt_;  // monotonic seconds
    bool isTornDown_ = false;
};

}  // namespace zelmor
