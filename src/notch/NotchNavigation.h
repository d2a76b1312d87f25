#pragma once

namespace zelmor {

// Where the notch model sends the user on: the windows, the panel, the presentation choice and
// the login item, none of which the model owns. The composition root implements it and attaches
// it to the model (NotchViewModel::setNavigation).
//
// Main thread only. The model calls a step from its effect task after the event that asked for
// it has been reduced, so the model's fields already show that event; the settings menu calls
// openDebug() directly. A step:
// - returns promptly: it opens or raises what it names, and posts anything longer to a later turn;
// - may send the model events (they are reduced at once, as from any caller);
// - may not tear down the presentation whose view sent the event: the presentation choice is made
//   again on a later turn;
// - does not throw: a failure is the implementation's to log.
class NotchNavigation {
public:
    virtual ~NotchNavigation() = default;

    // The city search window.
    virtual void requestManualLocation() = 0;
    // Onboarding has just been completed and stored.
    virtual void onboardingCompleted() = 0;
    // The update check the user asked for, with its window.
    virtual void openUpdateWindow() = 0;
    virtual void openAbout() = 0;
    virtual void openAdjustments() = 0;
    virtual void openDesktopPairing() = 0;
    // The developer window; only the developer menu opens it.
    virtual void openDebug() = 0;
    // Brings the panel or the tray popover forward.
    virtual void presentPanel() = 0;
    // The stored presentation override has changed: the presentation is decided again.
    virtual void desktopPresentationOverrideChanged() = 0;
    // Registers (`enabled`) or removes the login item.
    virtual void setLoginItem(bool enabled) = 0;
};

}  // namespace zelmor
