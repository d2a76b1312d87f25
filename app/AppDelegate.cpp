/*
 * Builds the whole application at launch and unwinds it at termination.
 * applicationDidFinishLaunching runs in a fixed order: build identity, crash reporting and
 * analytics, the accessory activation policy, the address-override report, services, then
 * schedulers, observers, the presentation, the accessory windows, callbacks, the login item and
 * background work. Each step dereferences what earlier steps built, such as the settings, the
 * clock and the view model. Every callback handed to a service captures the delegate or the view
 * model weakly and does nothing once it is gone, so no service keeps either alive. The launched_
 * and terminated_ flags let each sequence run at most once, and make termination a no-op before
 * launch.
 */
#include "AppDelegate.h"

#include "api/Client.h"
#include "api/DesktopTokenMiddleware.h"
#include "async/TaskHandle.h"
#include "core/AppLog.h"
#include "link/DesktopLinkEndpoints.h"
#include "link/KeychainDesktopCredentialStore.h"
#include "platform/http/HttpTransport.h"
#include "platform/http/URLText.h"
#include "platform/location/NominatimClient.h"
#include "platform/updates/FeedUpdater.h"
#include "updates/BuildVersion.h"

namespace zelmor {

namespace {

// A link server left at its placeholder host takes no requests, so its token is never needed:
// asking for it fails as the request itself would, and the keyring is not woken for nothing.
class UnconfiguredLinkCredentials final : public DesktopCredentialStoring {
public:
    // The address is kept only so the error can name it.
    explicit UnconfiguredLinkCredentials(std::string baseURL) : baseURL_(std::move(baseURL)) {}

    Task<std::string> installToken() override
    {
        // The throw comes before any suspension point, so the token task fails with a
        // cannotConnect transport error, the same kind an unreachable host would give, and the
        // password store is never touched.
        throw HttpTransportError(HttpTransportError::Kind::cannotConnect,
                                 "not configured: " + baseURL_ + " is a placeholder address");
        // Never reached. The co_return makes this function a coroutine, so the throw travels
        // through the returned task instead of escaping from the call itself.
        co_return std::string();
    }

private:
    std::string baseURL_;
};

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(AppPlatform platform, PresentationFactory& presentations,
                                                 AppComponents components)
{
    // The constructor is private, so std::make_shared cannot reach it. Shared ownership is still
    // required, because the callbacks use weak_from_this.
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(platform), presentations, std::move(components)));
}

AppDelegate::AppDelegate(AppPlatform platform, PresentationFactory& presentations, AppComponents components)
    : platform_(std::move(platform)), presentations_(presentations), components_(std::move(components))
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    // A second call returns here instead of building a second set of services.
    if (launched_)
        return;
    launched_ = true;
    // The identity is read first because its test-build flag gates crash reporting, the updater,
    // the login item, the onboarding event and the pending-version check.
    identity_ = AppBuildIdentity::fromInfo(platform_.info);
    if (!identity_.isTestBuild && platform_.startCrashReporting)
        platform_.startCrashReporting();
    if (platform_.configureAnalytics)
        platform_.configureAnalytics();
    platform_.appHost.setActivationPolicy(ActivationPolicy::accessory);
    reportIgnoredAddressOverrides();
    // Services come before schedulers because the schedulers take the view model and the clock
    // that createServices builds.
    createServices();
    createSchedulers();
    installScreenParametersObserver();
    installTrayHostObserver();
    // This runs after both observers are installed, so a screen or tray-host change after this
    // point triggers another decision.
    applyPresentationMode();
    // The account may be null here; the accessory windows receive it as a pointer.
    accessoryWindows_ = presentations_.makeAccessoryWindows(*viewModel_, *settings_, desktopAccount_.get(),
                                                            *locationService_);
    setCallbacks();
    if (!identity_.isTestBuild)
        updateLoginItem(settings_->launchAtLogin());
    setServiceCallbacks();
    // Background work comes last, so every callback is already in place when the first event can
    // arrive.
    startBackgroundWork();
}

// An address variable that holds no web address leaves its service at the built-in host: said once,
// at launch, or a typo would send every request there without a word.
void AppDelegate::reportIgnoredAddressOverrides() const
{
    // Each of the four address variables is checked and reported on its own.
    for (const std::string_view variable : {desktopLinkAPIBaseURLVariable, desktopLinkRealtimeBaseURLVariable,
                                            NominatimClient::baseUrlVariable, FeedUpdater::feedUrlVariable}) {
        if (isIgnoredOverride(platform_.environment(variable)))
            AppLog::addressOverrideIgnored(variable);
    }
}

// Steps up to the clock and the view model: settings, place, prayer times, the link, the copy
// store and the notification scheduler, the account model.
void AppDelegate::createServices()
{
    auto& executor = platform_.executor;
    settings_ = std::make_unique<SettingsStore>(platform_.defaults);
    locationService_ = LocationService::create(std::move(platform_.locationManager), platform_.geocoder,
                                               platform_.citySearch, platform_.defaults, executor,
                                               platform_.wallClock);
    prayerTimes_ = std::make_unique<PrayerTimesService>();

    // A placeholder base URL leaves the link unconfigured. Every token request then fails at once,
    // and the copy store is never started.
    auto baseURL = desktopLinkAPIBaseURL(platform_.environment);
    linkConfigured_ = !isPlaceholderURL(baseURL);
    std::shared_ptr<DesktopCredentialStoring> credentials;
    if (!linkConfigured_)
        credentials = std::make_shared<UnconfiguredLinkCredentials>(baseURL);
    else
        credentials = std::make_shared<KeychainDesktopCredentialStore>(executor, platform_.passwords, platform_.random,
                                                                       identity_.keychainService, "install-token");
    // The lambda holds the credentials by shared pointer, so they stay alive as long as the
    // middleware. The token is fetched on each call, not stored.
    auto middleware = std::make_shared<DesktopTokenMiddleware>([credentials] { return credentials->installToken(); });
    auto generatedClient = std::make_shared<Client>(baseURL, platform_.http,
                                                    std::vector<std::shared_ptr<ClientMiddleware>>{middleware});
    linkClient_ = std::make_shared<LiveDesktopLinkClient>(generatedClient, baseURL, credentials, platform_.http,
                                                          platform_.readNames);

    // With notificationCopyRefreshInterval at 86400 seconds, the copy is refreshed once a day.
    notificationCopyStore_ = std::make_shared<PrayerNotificationCopyStore>(
        executor, platform_.wallClock, *linkClient_, *settings_, notificationCopyRefreshInterval);
    notificationScheduler_ = std::make_shared<PrayerNotificationScheduler>(executor, platform_.notificationCenter,
                                                                           notificationCopyStore_.get());
    // The factory may be empty or may return null. desktopAccount_ then stays null, and every
    // later use of it checks first.
    if (components_.makeAccountModel)
        desktopAccount_ = components_.makeAccountModel(linkClient_, *settings_);

    // This is only the starting availability of the debug tools. updateClockAvailability changes
    // it whenever the link status changes.
    bool canUseDebugTools = desktopAccount_ && desktopAccount_->canUseDebugTools();
    clock_ = std::make_unique<AppClock>(executor, platform_.wallClock, canUseDebugTools);
    viewModel_ = NotchViewModel::create({*locationService_, *prayerTimes_, *settings_, *notificationScheduler_,
                                         desktopAccount_.get(), *clock_, platform_.analytics, platform_.haptics,
                                         platform_.appHost, executor});

    platform_.notificationCenter.setDelegate(notificationScheduler_);
    // The view model is held weakly, so the scheduler does not keep it alive. A tap after it is
    // gone does nothing.
    notificationScheduler_->onOpenPanel = [weakModel = std::weak_ptr(viewModel_)] {
        if (auto model = weakModel.lock())
            model->send(NotchViewModel::PresentExpanded{});
    };
}

// The announce scheduler, the updater, the onboarding event, the lifecycle controller, and the
// application clock following moves of the wall clock.
void AppDelegate::createSchedulers()
{
    auto& executor = platform_.executor;
    announceScheduler_ = std::make_shared<PrayerAnnounceScheduler>(executor, *viewModel_, *clock_,
                                                                    platform_.systemEvents);
    // An announcement reaches the view model only while the notch is built. In menu-bar mode, or
    // before any mode is decided (an empty optional never equals notch), the announcement is
    // dropped.
    announceScheduler_->onAnnounce = [weakSelf = weak_from_this(), weakModel = std::weak_ptr(viewModel_)](
                                         PrayerInfo::Kind kind, PrayerAnnouncementFlavor flavor) {
        auto self = weakSelf.lock();
        auto model = weakModel.lock();
        if (self && model && self->currentPresentationMode_ == PrayerPresentationMode::notch)
            model->send(NotchViewModel::PrayerAnnounceRequested{kind, flavor});
    };
    announceScheduler_->start();
    announceScheduler_->beginObserving();
    announceScheduler_->rearm();

    // A test build gets no update coordinator, so every later use of updateCoordinator_ checks for
    // null.
    if (!identity_.isTestBuild) {
        updateCoordinator_ = std::make_unique<UpdateCoordinator>(
            UpdateCoordinator::Services{*settings_, platform_.analytics, platform_.appHost, platform_.wallClock,
                                        platform_.updateWindows},
            viewModel_, currentBuildVersion(platform_.info));
        // Without a factory, or with one that returns null, the coordinator is still handed a null
        // updater.
        if (components_.makeUpdater)
            updaterController_ = components_.makeUpdater(*updateCoordinator_, *settings_);
        updateCoordinator_->setUpdater(updaterController_);
    }
    // Sent on every non-test launch until onboarding is marked complete.
    if (!settings_->isOnboardingComplete() && !identity_.isTestBuild)
        platform_.analytics.captureAnalytics(analytics::OnboardingStarted{});

    prayerLifecycle_ = std::make_shared<PrayerLifecycleController>(executor, *viewModel_, *clock_,
                                                                   platform_.systemEvents);
    prayerLifecycle_->startWakeObserver();
    prayerLifecycle_->startActivationObserver();
    prayerLifecycle_->beginObservingRefreshInputs();
    prayerLifecycle_->scheduleNextDayRefresh();

    // A move of the wall clock is a change of the application clock: whatever waits for one of its
    // moments (the countdown, the announcements, the refresh after midnight) watches `changeID`.
    clockMoveObserver_ = platform_.systemEvents.onClockMove([weakSelf = weak_from_this()] {
        // Checked because the subscription can outlive the delegate.
        if (auto self = weakSelf.lock())
            self->clock_->realClockMoved();
    });
}

void AppDelegate::setCallbacks()
{
    // The view model holds its navigation weakly, so it does not own the delegate.
    viewModel_->setNavigation(std::weak_ptr<NotchNavigation>(weak_from_this()));
    if (desktopAccount_) {
        // Set only when there is an account. With no account, the clock keeps the availability it
        // was given at construction.
        desktopAccount_->onStatusChanged = [weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock())
                self->updateClockAvailability();
        };
    }
}

// The services' own callbacks: the account's applied preferences and the copy store's new copy
// reach the view model; the update window's coming and going reach the delegate.
void AppDelegate::setServiceCallbacks()
{
    // One weak pointer is shared by both view-model callbacks below.
    auto weakModel = std::weak_ptr(viewModel_);
    if (desktopAccount_) {
        desktopAccount_->onRemotePreferencesApplied = [weakModel] {
            if (auto model = weakModel.lock())
                model->send(NotchViewModel::RefreshPrayerTimes{});
        };
    }
    // The copy store always exists, so this callback is set without a check, even when the store
    // is never started.
    notificationCopyStore_->onCopyUpdated = [weakModel] {
        if (auto model = weakModel.lock())
            model->send(NotchViewModel::NotificationCopyUpdated{});
    };
    if (updateCoordinator_) {
        // The coordinator exists only in non-test builds, and only then are these two hooks set.
        auto weakSelf = weak_from_this();
        updateCoordinator_->onUpdateUIWillShow = [weakSelf] {
            if (auto self = weakSelf.lock())
                self->handleUpdateUIWillShow();
        };
        updateCoordinator_->onUpdateUIDidFinish = [weakSelf] {
            if (auto self = weakSelf.lock())
                self->handleUpdateUIDidFinish();
        };
    }
}

// The pending version, the probes, the account and the copy refresh (for a configured link), and
// last the `start` event.
void AppDelegate::startBackgroundWork()
{
    auto& defaults = settings_->defaults();
    auto pendingVersion = defaults.stringValue(pendingUpdateVersionKey);
    // A test build discards any stored pending version, so it never shows the update dot.
    if (identity_.isTestBuild)
        defaults.removeValue(pendingUpdateVersionKey);
    else if (pendingVersion)
        checkPendingUpdateVersion(*pendingVersion);
    if (!identity_.isTestBuild) {
        installWakeAndActiveObservers();
        if (updateCoordinator_)
            updateCoordinator_->probeForUpdate();
    }
    // start() is declared not to throw, so the spawned task runs without a handler.
    if (desktopAccount_)
        spawn(platform_.executor, desktopAccount_->start());
    // Every round could only fail, and log it, while the link is not configured.
    if (linkConfigured_)
        notificationCopyStore_->start();
    // Start is sent last, after every callback and observer is in place.
    viewModel_->send(NotchViewModel::Start{});
}

void AppDelegate::applicationWillTerminate()
{
    // The schedulers and the lifecycle controller exist only after launch, so a call before
    // launch, or a repeated call, must return here.
    if (!launched_ || terminated_)
        return;
    terminated_ = true;
    if (desktopAccount_)
        desktopAccount_->stop();
    // Each scheduler is stopped before it is released, so no timer it armed fires afterwards.
    prayerLifecycle_->stop();
    prayerLifecycle_.reset();
    announceScheduler_->stop();
    announceScheduler_.reset();
    notificationCopyStore_->stop();
    // Dropping each stored subscription, together with the one for clock moves, ends the
    // observation it holds.
    screenParametersObserver_.reset();
    trayHostObserver_.reset();
    wakeProbeObserver_.reset();
    activeProbeObserver_.reset();
    clockMoveObserver_.reset();
    teardownPresentations();
}

void AppDelegate::updateClockAvailability()
{
    // The clock is checked because a status change can arrive before createServices builds the
    // clock.
    if (desktopAccount_ && clock_)
        clock_->setAvailable(desktopAccount_->canUseDebugTools());
}

void AppDelegate::postToSelf(std::function<void(AppDelegate&)> action)
{
    // The action runs on a later turn of the executor and is skipped if the delegate has been
    // destroyed by then.
    platform_.executor.post([weakSelf = weak_from_this(), action = std::move(action)] {
        if (auto self = weakSelf.lock())
            action(*self);
    });
}

}  // namespace zelmor
