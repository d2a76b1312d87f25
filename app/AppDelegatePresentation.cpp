// The delegate's operations after launch: the presentation choice, the login item, the system
// observers, the pending update version, the panel and the update window.
#include "AppDelegate.h"

#include "core/AppLog.h"
#include "platform/updates/VersionComparator.h"
#include "updates/BuildVersion.h"

#include <algorithm>

namespace zelmor {

namespace {

bool hasCameraNotch(const ScreenDescription& screen)
{
    // A screen counts as notched only if its top inset is positive and both auxiliary areas beside
    // the notch exist. A screen with a zero inset never counts.
    return screen.topInset > 0 && screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea;
}

}  // namespace

bool AppDelegate::shouldUseMenuBar() const
{
    // The stored override wins. Only automatic falls through to the screen test.
    switch (settings_->desktopPresentationOverride()) {
    case DesktopPresentationOverride::notch:
        return false;
    case DesktopPresentationOverride::menuBar:
        return true;
    case DesktopPresentationOverride::automatic:
        break;
    }
    // none_of on an empty list is true, so having no screens at all also chooses the tray.
    return std::ranges::none_of(platform_.screens.screens(), hasCameraNotch);
}

void AppDelegate::applyPresentationMode()
{
    // Before launch, or after termination, nothing is built.
    if (!viewModel_ || !settings_ || terminated_)
        return;
    // The stored choice stays as it is; only what is built follows the tray host.
    auto mode = shouldUseMenuBar() && presentations_.isMenuBarAvailable() ? PrayerPresentationMode::menuBar
                                                                           : PrayerPresentationMode::notch;
    // For example, if the decision is the tray but no tray host exists, mode is notch. If the
    // notch is already built, the call stops here without rebuilding.
    if (currentPresentationMode_ == mode)
        return;
    // The old presentation is torn down before the new one is built, so the two never exist
    // together.
    teardownPresentations();
    // Collapsing happens only when switching away from a presentation that already exists, and
    // never during onboarding.
    if (currentPresentationMode_ && viewModel_->state.get() != NotchState::onboarding)
        viewModel_->send(NotchViewModel::Collapse{});
    if (mode == PrayerPresentationMode::notch) {
        notchController_ = presentations_.makeNotchPresentation(*viewModel_);
        // The notch is shown at once. The tray presentation is only built; its popover opens later
        // through presentPanel.
        notchController_->show();
    } else {
        menuBarPrayerController_ = presentations_.makeMenuBarPresentation(*viewModel_);
    }
    currentPresentationMode_ = mode;
    // The view model learns which presentation drives it only after the new one is built.
    viewModel_->setNotchPresentation(mode == PrayerPresentationMode::notch);
}

void AppDelegate::teardownPresentations()
{
    if (notchController_) {
        notchController_->teardown();
        notchController_.reset();
    }
    if (menuBarPrayerController_) {
        menuBarPrayerController_->teardown();
        menuBarPrayerController_.reset();
    }
}

void AppDelegate::installScreenParametersObserver()
{
    // A second call keeps the first subscription.
    if (screenParametersObserver_)
        return;
    screenParametersObserver_ = platform_.screens.observeChanges(applyPresentationModeLater());
}

void AppDelegate::installTrayHostObserver()
{
    if (trayHostObserver_)
        return;
    trayHostObserver_ = presentations_.observeMenuBarAvailability(applyPresentationModeLater());
}

std::function<void()> AppDelegate::applyPresentationModeLater()
{
    // The observer's callback does not decide immediately. It posts the decision to a later turn,
    // and does nothing if the delegate is gone.
    return [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->postToSelf([](AppDelegate& delegate) { delegate.applyPresentationMode(); });
    };
}

void AppDelegate::updateLoginItem(bool wanted)
{
    using Status = LoginItemService::Status;
    auto& loginItems = platform_.loginItems;
    auto status = loginItems.status();
    // Only these two statuses count as absent. Any other status counts as present and blocks a new
    // registration.
    bool isAbsent = status == Status::notRegistered || status == Status::notFound;
    if (wanted) {
        if (!isAbsent)
            return;
        try {
            // Registration is synchronous, and its error is only logged. Unregistration reports
            // its error through a callback instead.
            loginItems.registerService();
        } catch (const LoginItemError& error) {
            AppLog::loginItemRegisterFailed(error.what());
        }
        return;
    }
    if (isAbsent)
        return;
    loginItems.unregisterService([](std::optional<LoginItemError> error) {
        if (error)
            AppLog::loginItemUnregisterFailed(error->what());
    });
}

void AppDelegate::installWakeAndActiveObservers()
{
    auto weakSelf = weak_from_this();
    // Waking also restarts the account's realtime link. Activation, below, only probes for an
    // update.
    wakeProbeObserver_ = platform_.systemEvents.onWake([weakSelf] {
        if (auto self = weakSelf.lock())
            self->postToSelf([](AppDelegate& delegate) {
                if (delegate.updateCoordinator_)
                    delegate.updateCoordinator_->probeForUpdate();
                if (delegate.desktopAccount_)
                    delegate.desktopAccount_->restartRealtime();
            });
    });
    activeProbeObserver_ = platform_.systemEvents.onActivation([weakSelf] {
        if (auto self = weakSelf.lock())
            self->postToSelf([](AppDelegate& delegate) {
                if (delegate.updateCoordinator_)
                    delegate.updateCoordinator_->probeForUpdate();
            });
    });
}

void AppDelegate::checkPendingUpdateVersion(const std::string& pendingVersion)
{
    // For example, a pending 1.4 over a running 1.3 compares greater and shows the dot. An equal
    // or older pending version is removed from the defaults.
    if (compareVersions(pendingVersion, currentBuildVersion(platform_.info)) == std::strong_ordering::greater)
        viewModel_->send(NotchViewModel::SetUpdateAvailable{true});
    else
        settings_->defaults().removeValue(pendingUpdateVersionKey);
}

void AppDelegate::presentPanel()
{
    platform_.appHost.activate();
    // The popover opens only in tray mode, and only when it is not already shown. In notch mode
    // this call just activates the application.
    if (currentPresentationMode_ == PrayerPresentationMode::menuBar && menuBarPrayerController_
        && !menuBarPrayerController_->isPopoverShown())
        menuBarPrayerController_->showPopover();
}

void AppDelegate::beginUserInitiatedUpdate()
{
    // The analytics event records "unknown" when no pending version is stored.
    auto pendingVersion = settings_ ? settings_->defaults().stringValue(pendingUpdateVersionKey) : std::nullopt;
    platform_.analytics.captureAnalytics(analytics::UpdateInitiated{pendingVersion.value_or("unknown")});
    if (updateCoordinator_)
        updateCoordinator_->prepareForUpdateUI();
    if (updaterController_)
        updaterController_->checkForUpdates();
}

void AppDelegate::handleUpdateUIWillShow()
{
    // While the update UI is up, the notch drops below normal windows and every accessory window
    // closes. handleUpdateUIDidFinish puts the notch back at panel level.
    if (notchController_)
        notchController_->setWindowLevel(NotchPresentation::belowNormalLevel);
    if (accessoryWindows_)
        accessoryWindows_->closeAllWindows();
}

void AppDelegate::handleUpdateUIDidFinish()
{
    if (notchController_)
        notchController_->setWindowLevel(NotchPresentation::panelLevel);
}

}  // namespace zelmor
