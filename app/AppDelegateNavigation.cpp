// Where the view model sends the user: the accessory windows, the panel, the presentation choice,
// the update check and the login item. presentPanel() lives with the presentation
// (AppDelegatePresentation.cpp).
#include "AppDelegate.h"

namespace zelmor {

void AppDelegate::requestManualLocation()
{
    showAccessoryWindow(&AccessoryWindows::showLocationWindow);
}

void AppDelegate::openAbout()
{
    showAccessoryWindow(&AccessoryWindows::showAboutWindow);
}

void AppDelegate::openAdjustments()
{
    showAccessoryWindow(&AccessoryWindows::showAdjustmentsWindow);
}

void AppDelegate::openDesktopPairing()
{
    showAccessoryWindow(&AccessoryWindows::showDesktopPairingWindow);
}

void AppDelegate::openDebug()
{
    showAccessoryWindow(&AccessoryWindows::showDebugWindow);
}

void AppDelegate::showAccessoryWindow(void (AccessoryWindows::*show)())
{
    if (accessoryWindows_)
        (accessoryWindows_.get()->*show)();
}

// The menu or view that sent the event may be torn down with the presentation: decide later.
void AppDelegate::desktopPresentationOverrideChanged()
{
    postToSelf([](AppDelegate& delegate) { delegate.applyPresentationMode(); });
}

void AppDelegate::onboardingCompleted()
{
    if (identity_.isTestBuild)
        return;
    postToSelf([](AppDelegate& delegate) {
        if (delegate.updateCoordinator_)
            delegate.updateCoordinator_->probeForUpdate();
    });
}

void AppDelegate::openUpdateWindow()
{
    if (!identity_.isTestBuild)
        beginUserInitiatedUpdate();
}

void AppDelegate::setLoginItem(bool enabled)
{
    if (!identity_.isTestBuild)
        updateLoginItem(enabled);
}

}  // namespace zelmor
