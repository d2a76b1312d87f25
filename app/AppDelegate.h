#pragma once

#include "AppComponents.h"
#include "AppPlatform.h"
#include "PresentationFactory.h"
#include "async/Observed.h"
#include "core/AppBuildIdentity.h"
#include "core/AppClock.h"
#include "core/LocationService.h"
#include "core/PrayerTimesService.h"
#include "link/LiveDesktopLinkClient.h"
#include "notch/NotchViewModel.h"
#include "reminders/PrayerAnnounceScheduler.h"
#include "reminders/PrayerLifecycleController.h"
#include "reminders/PrayerNotificationCopyStore.h"
#include "reminders/PrayerNotificationScheduler.h"
#include "settings/SettingsStore.h"
#include "updates/UpdateCoordinator.h"

#include <memory>
#include <optional>
#include <string>

namespace zelmor {

// The composition root: at launch it builds every service in a fixed order, hands each its
// collaborators, sets the callbacks through which they reach back up (the view model's through
// the navigation the delegate implements), chooses the presentation, starts the background work
// and sends the view model `start`; at termination it stops that work and tears the presentation
// down. Nothing else creates services or holds the delegate. Main thread only; callbacks, tasks
// and the view model hold it weakly.
class AppDelegate : public std::enable_shared_from_this<AppDelegate>, public NotchNavigation {
public:
    enum class PrayerPresentationMode { notch, menuBar };

    static constexpr double notificationCopyRefreshInterval = 86400;  // seconds
    static constexpr std::string_view pendingUpdateVersionKey = "pending_update_version";

    // `presentations` outlives the delegate.
    static std::shared_ptr<AppDelegate> create(AppPlatform platform, PresentationFactory& presentations,
                                               AppComponents components);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch sequence; once.
    void applicationDidFinishLaunching();
    // The termination sequence; once, after launching.
    void applicationWillTerminate();

    // True for the tray presentation: by the stored override, else when no screen has a camera
    // notch (and when there are no screens at all).
    bool shouldUseMenuBar() const;
    // Builds the decided presentation unless it is the one built. The tray needs a tray host:
    // without one the notch presentation is built whatever the decision, and the choice is made
    // again when a host appears or goes away.
    void applyPresentationMode();
    void installScreenParametersObserver();
    // Decides again each time a tray host appears or goes away; once.
    void installTrayHostObserver();
    // Registers or removes the login item; failures are logged and otherwise ignored.
    void updateLoginItem(bool wanted);
    void installWakeAndActiveObservers();
    // Shows the update dot for a pending version newer than the running build, else forgets it.
    void checkPendingUpdateVersion(const std::string& pendingVersion);
    void beginUserInitiatedUpdate();
    void handleUpdateUIWillShow();
    void handleUpdateUIDidFinish();

    // NotchNavigation: each step reaches its window or service. A test build neither probes for
    // nor starts an update, nor touches the login item.
    void requestManualLocation() override;
    void onboardingCompleted() override;
    void openUpdateWindow() override;
    void openAbout() override;
    void openAdjustments() override;
    void openDesktopPairing() override;
    void openDebug() override;
    void presentPanel() override;
    void desktopPresentationOverrideChanged() override;
    void setLoginItem(bool enabled) override;

    const std::optional<PrayerPresentationMode>& currentPresentationMode() const { return currentPresentationMode_; }
    // The services, for the composition and its tests; null before launch.
    const std::shared_ptr<NotchViewModel>& viewModel() const { return viewModel_; }
    SettingsStore* settings() const { return settings_.get(); }
    AppClock* clock() const { return clock_.get(); }
    PrayerAnnounceScheduler* announceScheduler() const { return announceScheduler_.get(); }
    const AppBuildIdentity& buildIdentity() const { return identity_; }

private:
    AppDelegate(AppPlatform platform, PresentationFactory& presentations, AppComponents components);

    void reportIgnoredAddressOverrides() const;
    void createServices();
    void createSchedulers();
    void setCallbacks();
    void setServiceCallbacks();
    void startBackgroundWork();
    void teardownPresentations();
    // A callback that decides the presentation again on a later turn, while the delegate exists.
    std::function<void()> applyPresentationModeLater();
    void updateClockAvailability();
    // Runs `action` on the delegate on a later turn, when it still exists.
    void postToSelf(std::function<void(AppDelegate&)> action);
    // Shows an accessory window once they are made.
    void showAccessoryWindow(void (AccessoryWindows::*show)());

    AppPlatform platform_;
    PresentationFactory& presentations_;
    AppComponents components_;
    AppBuildIdentity identity_;
    bool launched_ = false;
    bool terminated_ = false;
    // Whether the link server takes requests: one left at its placeholder host is never asked.
    bool linkConfigured_ = false;

    // Built at launch; the view model and everything that holds it come after what it holds.
    std::unique_ptr<SettingsStore> settings_;
    std::shared_ptr<LocationService> locationService_;
    std::unique_ptr<PrayerTimesService> prayerTimes_;
    std::shared_ptr<LiveDesktopLinkClient> linkClient_;
    std::shared_ptr<PrayerNotificationCopyStore> notificationCopyStore_;
    std::shared_ptr<PrayerNotificationScheduler> notificationScheduler_;
    std::shared_ptr<AppAccountModel> desktopAccount_;
    std::unique_ptr<AppClock> clock_;
    std::shared_ptr<NotchViewModel> viewModel_;
    std::shared_ptr<PrayerAnnounceScheduler> announceScheduler_;
    std::shared_ptr<PrayerLifecycleController> prayerLifecycle_;
    std::unique_ptr<UpdateCoordinator> updateCoordinator_;
    std::shared_ptr<Updater> updaterController_;
    std::unique_ptr<NotchPresentation> notchController_;
    std::unique_ptr<MenuBarPresentation> menuBarPrayerController_;
    std::unique_ptr<AccessoryWindows> accessoryWindows_;
    std::optional<PrayerPresentationMode> currentPresentationMode_;
    std::optional<Subscription> screenParametersObserver_;
    std::optional<Subscription> trayHostObserver_;
    std::optional<Subscription> wakeProbeObserver_;
    std::optional<Subscription> activeProbeObserver_;
    std::optional<Subscription> clockMoveObserver_;
};

}  // namespace zelmor
