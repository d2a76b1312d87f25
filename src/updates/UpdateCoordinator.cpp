/*
 * Acts as the updater's delegate, turning its callbacks into settings writes, analytics events and
 * view-model events. Checks are gated on onboarding in mayPerformUpdateCheck, and the gate's
 * UpdateGateError comes back through didAbortWithError, where it is dropped unreported. A found
 * update is stored under the pending key and turns the dot on; not finding one, or finishing the
 * session, clears both. Before update UI shows, prepareForUpdateUI makes the app regular and
 * installs a window-change subscription that keeps update windows raised; willFinishUpdateSession
 * drops it and makes the app an accessory again.
 */
#include "updates/UpdateCoordinator.h"

#include "async/WithOwner.h"
#include "platform/updates/UpdaterError.h"

namespace zelmor {

namespace {

// Maps the updater's check kind to the analytics trigger; a value outside the three listed cases
// falls through to unknown.
UpdateCheckTrigger triggerOf(UpdateCheckKind kind)
{
    switch (kind) {
    case UpdateCheckKind::userInitiated: return UpdateCheckTrigger::manual;
    case UpdateCheckKind::scheduled: return UpdateCheckTrigger::scheduled;
    case UpdateCheckKind::informationOnly: return UpdateCheckTrigger::probe;
    }
    return UpdateCheckTrigger::unknown;
}

// The updater's codes for no update found, a cancelled and a deferred installation: nothing went wrong.
bool isQuietCode(int code)
{
    return code == UpdaterError::noUpdateFound || code == UpdaterError::installationCancelled ||
           code == UpdaterError::installationDeferred;
}

}  // namespace

UpdateCoordinator::UpdateCoordinator(const Services& services, std::weak_ptr<NotchViewModel> viewModel,
                                     std::string currentBuildVersion)
    : settings_(services.settings), analytics_(services.analytics), appHost_(services.appHost),
      wallClock_(services.wallClock), windows_(services.windows), viewModel_(std::move(viewModel)),
      currentBuildVersion_(std::move(currentBuildVersion))
{
}

void UpdateCoordinator::probeForUpdate()
{
    if (!settings_.isOnboardingComplete())
        return;
    const auto updater = updater_.lock();
    if (!updater || updater->sessionInProgress())
        return;
    const double now = wallClock_.now();
    // A future stored time makes the difference negative, so it counts as recent. Example: a last
    // probe at 1000 with now at 15000 gives 14000, below 14400, so it returns; at 15400 the probe
    // runs.
    if (const auto last = settings_.lastUpdateProbeAt(); last && now - *last < probeInterval)
        return;
    // Stored before the check starts, so a probe that fails still waits out the full interval.
    settings_.setLastUpdateProbeAt(now);
    updater->checkForUpdateInformation();
}

void UpdateCoordinator::prepareForUpdateUI()
{
    sendToViewModel(NotchViewModel::Collapse{});
    if (onUpdateUIWillShow)
        onUpdateUIWillShow();
    appHost_.setActivationPolicy(ActivationPolicy::regular);
    appHost_.activate();
    installUpdateWindowEnforcer();
}

void UpdateCoordinator::installUpdateWindowEnforcer()
{
    if (updateWindowEnforcer_)
        return;
    // The coordinator lives for the whole run, and the subscription goes with the session.
    updateWindowEnforcer_ = windows_.observeWindowChanges([this] { raiseUpdateWindows(); });
    // Raises once right away, without waiting for the first window change.
    raiseUpdateWindows();
}

void UpdateCoordinator::raiseUpdateWindows()
{
    for (const auto& window : windows_.windows()) {
        if (!window->isVisible() || !window->belongsToUpdateUI())
            continue;
        if (!window->isKeptOnTop())
            window->keepOnTop();
        // Raised every time, not only when first lifted: a window manager may stack another
        // window that stays on top over it, and without one nothing keeps it above at all.
        window->raise();
    }
}

bool UpdateCoordinator::mayPerformUpdateCheck(UpdateCheckKind kind, std::exception_ptr& error)
{
    if (!settings_.isOnboardingComplete()) {
        error = std::make_exception_ptr(UpdateGateError(UpdateGateError::Code::onboardingIncomplete));
        return false;
    }
    // Only checks that pass the gate are reported as started; a refused one reports nothing here
    // or in didAbortWithError.
    analytics_.captureAnalytics(analytics::UpdateCheckStarted{triggerOf(kind)});
    return true;
}

void UpdateCoordinator::didFindValidUpdate(const UpdateItem& item)
{
    analytics_.captureAnalytics(analytics::UpdateFound{item.version, currentBuildVersion_});
    recordFoundUpdate(item.version);
}

void UpdateCoordinator::didNotFindUpdate()
{
    analytics_.captureAnalytics(analytics::UpdateNotFound{});
    clearPendingUpdate();
}

void UpdateCoordinator::willInstallUpdate(const UpdateItem& item)
{
    analytics_.captureAnalytics(analytics::UpdateInstallStarted{item.version});
}

void UpdateCoordinator::didAbortWithError(std::exception_ptr error)
{
    try {
        // Handlers are tried in order, so a gate refusal and an updater error are matched before
        // the general std::exception case; an error of any other type leaves this method.
        std::rethrow_exception(error);
    } catch (const UpdateGateError&) {
    } catch (const UpdaterError& failure) {
        if (!isQuietCode(failure.code))
            analytics_.captureAnalytics(analytics::UpdateCheckFailed{failure.what()});
    } catch (const std::exception& failure) {
        analytics_.captureAnalytics(analytics::UpdateCheckFailed{failure.what()});
    }
}

void UpdateCoordinator::willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem&)
{
    if (handleShowingUpdate)
        prepareForUpdateUI();
}

void UpdateCoordinator::willShowModalAlert()
{
    prepareForUpdateUI();
}

void UpdateCoordinator::willFinishUpdateSession()
{
    // The pending version and the dot are cleared even when an update was found, so neither
    // outlives the session.
    clearPendingUpdate();
    // Dropping the subscription stops the raising; a later prepareForUpdateUI installs a fresh one
    // because the optional is empty again.
    updateWindowEnforcer_.reset();
    if (onUpdateUIDidFinish)
        onUpdateUIDidFinish();
    appHost_.setActivationPolicy(ActivationPolicy::accessory);
}

void UpdateCoordinator::recordFoundUpdate(const std::string& version)
{
    // Written on the defaults directly, since the store has no typed setter for this key.
    settings_.defaults().setString(SettingsKey::pendingUpdateVersion, version);
    sendToViewModel(NotchViewModel::SetUpdateAvailable{true});
    analytics_.captureAnalytics(analytics::UpdateBadgeShown{version});
}

void UpdateCoordinator::clearPendingUpdate()
{
    settings_.defaults().removeValue(SettingsKey::pendingUpdateVersion);
    sendToViewModel(NotchViewModel::SetUpdateAvailable{false});
}

void UpdateCoordinator::sendToViewModel(const NotchViewModel::Event& event)
{
    withOwner(viewModel_, [&](NotchViewModel& viewModel) { viewModel.send(event); });
}

}  // namespace zelmor
