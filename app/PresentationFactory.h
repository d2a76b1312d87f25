#pragma once

#include "async/Observed.h"
#include "core/LocationProviding.h"
#include "link/DesktopAccountProviding.h"
#include "notch/NotchViewModel.h"
#include "settings/SettingsStore.h"

#include <functional>
#include <memory>

namespace zelmor {

// The notch panel's controller as the application delegate drives it. Main thread only.
class NotchPresentation {
public:
    // The panel's own stacking, above other windows, and the one while the update window is up.
    static constexpr int panelLevel = 25;
    static constexpr int belowNormalLevel = -1;

    virtual ~NotchPresentation() = default;
    virtual void show() = 0;
    // Removes its observers and closes the panel; it is never shown again.
    virtual void teardown() = 0;
    // Restacks the panel; does nothing while it has no window.
    virtual void setWindowLevel(int level) = 0;
};

// The tray item with its popover. Main thread only.
class MenuBarPresentation {
public:
    virtual ~MenuBarPresentation() = default;
    // Removes its observers, closes the popover and removes the item.
    virtual void teardown() = 0;
    virtual bool isPopoverShown() const = 0;
    // Opens the popover under the item.
    virtual void showPopover() = 0;
};

// Owner of the accessory windows: each show opens its window or brings it to the front.
class AccessoryWindows {
public:
    virtual ~AccessoryWindows() = default;
    virtual void showLocationWindow() = 0;
    virtual void showAboutWindow() = 0;
    virtual void showAdjustmentsWindow() = 0;
    virtual void showDesktopPairingWindow() = 0;
    virtual void showDebugWindow() = 0;
    virtual void closeAllWindows() = 0;
};

// Builds the presentations and windows over the view model. Main thread only.
class PresentationFactory {
public:
    virtual ~PresentationFactory() = default;

    // Whether a tray host can show the menu-bar presentation now. Without one the tray item
    // would be invisible.
    virtual bool isMenuBarAvailable() const = 0;
    // Calls `changed` on a later turn each time a tray host appears or goes away.
    [[nodiscard]] virtual Subscription observeMenuBarAvailability(std::function<void()> changed) = 0;
    // Creates the notch panel's controller; the delegate shows it.
    virtual std::unique_ptr<NotchPresentation> makeNotchPresentation(NotchViewModel& viewModel) = 0;
    // Creates the tray item and prepares its popover.
    virtual std::unique_ptr<MenuBarPresentation> makeMenuBarPresentation(NotchViewModel& viewModel) = 0;
    // `account` may be null; `location` serves the city search.
    virtual std::unique_ptr<AccessoryWindows> makeAccessoryWindows(NotchViewModel& viewModel, SettingsStore& settings,
                                                                  DesktopAccountProviding* account,
                                                                  LocationProviding& location) = 0;
};

}  // namespace zelmor
