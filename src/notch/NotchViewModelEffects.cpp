// What the reducer returns, carried out: the commands at once, in order; the effects in one task
// per list, in order. The schedule refresh resolves the place and computes today's and tomorrow's
// schedules.

#include "async/WithOwner.h"
#include "core/AppLog.h"
#include "notch/NotchViewModel.h"
#include "notch/NotchViewModelEffect.h"

#include <exception>
#include <utility>

namespace zelmor {

namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

Task<void> finished()
{
    co_return;
}

}  // namespace

// Marks a lookup that leaves the zone unknown, from construction until release() or the end of
// the task, whichever path it takes.
class NotchViewModel::ResolvingTimeZone {
public:
    ResolvingTimeZone(NotchViewModel& model, bool claims) : model_(model.weak_from_this()), claimed_(claims)
    {
        if (!claimed_)
            return;
        ++model.resolvingCount_;
        model.isResolvingTimeZone.set(true);
    }
    ResolvingTimeZone(const ResolvingTimeZone&) = delete;
    ResolvingTimeZone& operator=(const ResolvingTimeZone&) = delete;
    ~ResolvingTimeZone() { release(); }

    void release()
    {
        if (!std::exchange(claimed_, false))
            return;
        withOwner(model_, [](NotchViewModel& model) {
            --model.resolvingCount_;
            model.isResolvingTimeZone.set(model.resolvingCount_ > 0);
        });
    }

private:
    std::weak_ptr<NotchViewModel> model_;
    bool claimed_;
};

// Marks the one refresh under way until it ends, on every path.
class NotchViewModel::Refreshing {
public:
    explicit Refreshing(NotchViewModel& model) : model_(model.weak_from_this()) { model.isRefreshing.set(true); }
    Refreshing(const Refreshing&) = delete;
    Refreshing& operator=(const Refreshing&) = delete;
    ~Refreshing()
    {
        withOwner(model_, [](NotchViewModel& model) { model.isRefreshing.set(false); });
    }

private:
    std::weak_ptr<NotchViewModel> model_;
};

// Every command has its case, as every effect has.
void NotchViewModel::perform(const Commands& commands)
{
    for (const Command& command : commands) {
        std::visit(Overloaded{
                       [&](const command::StoreCalculationMethod& c) { settings_.setCalculationMethod(c.method); },
                       [&](const command::StoreMadhab& c) { settings_.setMadhab(c.madhab); },
                       [&](const command::StoreHighLatitudeRule& c) { settings_.setHighLatitudeRule(c.rule); },
                       [&](const command::StoreShafaq& c) { settings_.setShafaq(c.shafaq); },
                       [&](const command::StoreUse24HourClock& c) { settings_.setUse24HourClock(c.enabled); },
                       [&](const command::StoreLaunchAtLogin& c) { settings_.setLaunchAtLogin(c.enabled); },
                       [&](const command::StoreDesktopPresentationOverride& c) {
                           settings_.setDesktopPresentationOverride(c.mode);
                       },
                       [&](const command::StoreStickyReminderEnabled& c) {
                           settings_.setStickyReminderEnabled(c.enabled);
                       },
                       [&](const command::StoreNotificationPreferences& c) {
                           settings_.setNotificationPreferences(c.preferences);
                       },
                       [&](const command::MarkOnboardingComplete&) { settings_.markOnboardingComplete(); },
                       [&](const command::ResetOnboarding&) { settings_.resetOnboarding(); },
                       [&](const command::ClearManualLocation&) { settings_.clearManualLocation(); },
                       [&](const command::CaptureAnalytics& c) { analytics_.captureAnalytics(c.event); },
                       [&](const command::QueuePreferenceSync&) {
                           if (desktopAccount_)
                               desktopAccount_->queuePreferenceSync();
                       },
                       [&](const command::CancelAnnounceTimer&) { announceTimer_.cancel(); },
                       [&](const command::CancelStickyReminderTimer&) { stickyReminderTimer_.cancel(); },
                   },
                   command.value);
    }
}

TaskHandle<void> NotchViewModel::runEffects(std::vector<Effect> effects)
{
    if (effects.empty())
        return {};
    return spawn(executor_, runEffectList(weak_from_this(), std::move(effects)));
}

Task<void> NotchViewModel::runEffectList(std::weak_ptr<NotchViewModel> weakSelf, std::vector<Effect> effects)
{
    for (Effect& effect : effects) {
        if (weakSelf.expired())
            co_return;
        try {
            co_await execute(weakSelf, std::move(effect));
        } catch (const std::exception& error) {
            AppLog::notchEffectFailed(error.what());
        }
    }
}

// Every effect has its case, so a new one does not compile until it is handled here: the waiting
// ones return their task, the others act at once and return a finished one.
Task<void> NotchViewModel::execute(std::weak_ptr<NotchViewModel> weakSelf, Effect effect)
{
    const auto self = weakSelf.lock();
    if (!self)
        return finished();
    NotchViewModel& model = *self;
    // A step of the navigation, skipped without one.
    const auto navigate = [navigation = model.navigation()](auto step, auto... args) {
        if (navigation)
            (navigation.get()->*step)(args...);
        return finished();
    };
    return std::visit(
        Overloaded{
            [&](effect::ResolveManualLocation& e) { return resolveManualLocation(weakSelf, std::move(e.result)); },
            [&](const effect::SetLoginItem& e) { return navigate(&NotchNavigation::setLoginItem, e.enabled); },
            [&](effect::RequestNotificationAuthorizationThenEnable& e) {
                return requestNotificationAuthorizationThenEnable(weakSelf, std::move(e.preferences));
            },
            [&](const effect::RefreshPrayerTimes&) { return refreshPrayerTimes(weakSelf); },
            [&](const effect::PerformHoverHaptic&) {
                model.haptics_.performGenericFeedback();
                return finished();
            },
            [&](const effect::RequestManualLocation&) { return navigate(&NotchNavigation::requestManualLocation); },
            [&](const effect::OnboardingComplete&) { return navigate(&NotchNavigation::onboardingCompleted); },
            [&](const effect::OpenAbout&) { return navigate(&NotchNavigation::openAbout); },
            [&](const effect::OpenAdjustments&) { return navigate(&NotchNavigation::openAdjustments); },
            [&](const effect::OpenDesktopPairing&) { return navigate(&NotchNavigation::openDesktopPairing); },
            [&](const effect::SignOutDesktopAccount&) { return signOutDesktopAccount(weakSelf); },
            [&](const effect::OpenUpdateWindow&) { return navigate(&NotchNavigation::openUpdateWindow); },
            [&](const effect::DesktopPresentationOverrideChanged&) {
                return navigate(&NotchNavigation::desktopPresentationOverrideChanged);
            },
            [&](const effect::RefreshDesktopAccount&) { return refreshDesktopAccount(weakSelf); },
            [&](const effect::Quit&) {
                model.appHost_.terminate();
                return finished();
            },
            [&](const effect::SyncNotifications&) {
                model.syncNotifications();
                return finished();
            },
            [&](const effect::PresentPanelExternally&) { return navigate(&NotchNavigation::presentPanel); },
            [&](const effect::StartAnnounceTimer&) {
                model.startAnnounceTimer();
                return finished();
            },
            [&](const effect::StartStickyReminderTimer&) {
                model.scheduleStickyReminderTask();
                return finished();
            },
        },
        effect.value);
}

Task<void> NotchViewModel::resolvePlace(LocationProviding& location, Coordinates coordinates)
{
    try {
        co_await location.resolvePlace(coordinates.latitude, coordinates.longitude);
    } catch (const std::exception& error) {
        AppLog::placeLookupFailed(error.what());
    }
}

Task<void> NotchViewModel::refreshPrayerTimes(std::weak_ptr<NotchViewModel> weakSelf)
{
    auto self = weakSelf.lock();
    if (!self || self->isRefreshing.get())
        co_return;
    const Refreshing refreshing(*self);
    self.reset();
    while (co_await refreshPass(weakSelf) == RefreshPass::overtaken) {
    }
}

// One pass of a refresh: the manual place, else a fix, else the cached fix. A pass that finds the
// manual place stored or cleared after a wait is overtaken: the refresh starts over with what is
// stored now, so that neither the newer choice nor the refresh is lost.
Task<NotchViewModel::RefreshPass> NotchViewModel::refreshPass(std::weak_ptr<NotchViewModel> weakSelf)
{
    auto self = weakSelf.lock();
    if (!self)
        co_return RefreshPass::finished;
    const std::int64_t generation = self->locationGeneration_;
    // After a wait: the pass ends when the model is gone, and starts over when overtaken.
    const auto interrupted = [&]() -> std::optional<RefreshPass> {
        if (!(self = weakSelf.lock()))
            return RefreshPass::finished;
        if (self->locationGeneration_ != generation)
            return RefreshPass::overtaken;
        return std::nullopt;
    };
    ResolvingTimeZone resolving(*self, !self->schedule->has_value());
    LocationProviding& location = self->location_;
    const auto latitude = self->settings_.manualLatitude();
    const auto longitude = self->settings_.manualLongitude();

    if (latitude && longitude) {
        const Coordinates place{*latitude, *longitude};
        self.reset();
        co_await resolvePlace(location, place);
        if (const auto end = interrupted())
            co_return *end;
        const auto label = self->settings_.manualPlaceLabel();
        self->takePlace(label ? label : location.cityName());
        resolving.release();
        self->isUsingCachedLocationFallback.set(false);
        self->applySchedule(place);
        co_return RefreshPass::finished;
    }

    self.reset();
    const CoordinatesResult fix = co_await location.currentCoordinates();
    if (const auto end = interrupted())
        co_return *end;
    if (const auto* coordinates = std::get_if<Coordinates>(&fix)) {
        const Coordinates place = *coordinates;
        self.reset();
        co_await resolvePlace(location, place);
        if (const auto end = interrupted())
            co_return *end;
        self->takePlace(location.cityName());
        resolving.release();
        self->isUsingCachedLocationFallback.set(false);
        self->applySchedule(place);
        co_return RefreshPass::finished;
    }

    AppLog::locationUnavailable(toString(std::get<LocationError>(fix)));
    const auto cached = location.cachedCoordinates();
    if (!cached) {
        resolving.release();
        self->isUsingCachedLocationFallback.set(false);
        co_return RefreshPass::finished;
    }
    // The service may still describe another place (a manual one just left): the cached fix is
    // named first; when that fails the place stays as the service has it.
    const Coordinates place = *cached;
    self.reset();
    co_await resolvePlace(location, place);
    if (const auto end = interrupted())
        co_return *end;
    resolving.release();
    const bool wasUsingFallback = self->isUsingCachedLocationFallback.get();
    self->takePlace(self->locationName->has_value() ? self->locationName.get() : location.cityName());
    self->isUsingCachedLocationFallback.set(true);
    if (!wasUsingFallback)
        self->analytics_.captureAnalytics(analytics::LocationFallbackUsed{});
    self->applySchedule(place);
    co_return RefreshPass::finished;
}

// The zone and the country's defaults of the place the location service now describes.
void NotchViewModel::takePlace(std::optional<std::string> name)
{
    timeZone.set(location_.timeZone());
    locationName.set(std::move(name));
    settings_.setRegionalDefaultsCountryCode(location_.countryCode());
}

// A pick overtaken by a newer pick or by "use current location" stops without applying anything,
// and without moving onboarding on.
Task<void> NotchViewModel::resolveManualLocation(std::weak_ptr<NotchViewModel> weakSelf, LocationResult result)
{
    auto self = weakSelf.lock();
    if (!self)
        co_return;
    const Coordinates place = result.coordinates;
    self->settings_.setManualLocation(place.latitude, place.longitude, result.label);
    const std::int64_t generation = ++self->locationGeneration_;
    self->locationName.set(result.label);
    ResolvingTimeZone resolving(*self, true);
    LocationProviding& location = self->location_;
    self.reset();
    co_await resolvePlace(location, place);
    self = weakSelf.lock();
    if (!self || self->locationGeneration_ != generation)
        co_return;
    self->timeZone.set(location.timeZone());
    self->settings_.setRegionalDefaultsCountryCode(result.countryCode ? result.countryCode : location.countryCode());
    resolving.release();
    self->isUsingCachedLocationFallback.set(false);
    self->applySchedule(place);
    if (self->state.get() != NotchState::onboarding)
        co_return;
    if (self->onboardingStep.get() == 1)
        self->onboardingStep.set(2);
    else
        self->send(CompleteOnboarding{});
}

Task<void> NotchViewModel::requestNotificationAuthorizationThenEnable(std::weak_ptr<NotchViewModel> weakSelf,
                                                                     PrayerNotificationPreferences preferences)
{
    const auto notifications =
        withOwner(weakSelf, [](NotchViewModel& self) { return &self.notifications_; }).value_or(nullptr);
    if (!notifications)
        co_return;
    const bool granted = co_await notifications->requestAuthorization();
    withOwner(weakSelf, [&](NotchViewModel& self) {
        self.analytics_.captureAnalytics(analytics::NotificationPermissionResult{granted});
        if (!granted)
            return;
        self.notificationPreferences.set(preferences);
        self.settings_.setNotificationPreferences(preferences);
        self.syncNotifications();
    });
}

// The generation is raised first, so that an answer already under way cannot undo the sign-out.
Task<void> NotchViewModel::signOutDesktopAccount(std::weak_ptr<NotchViewModel> weakSelf)
{
    // Skipped when the model is gone or has no account.
    const auto account = withOwner(weakSelf, &NotchViewModel::desktopAccount_).value_or(nullptr);
    if (!account)
        co_return;
    account->raiseGeneration();
    co_await account->signOut();
}

Task<void> NotchViewModel::refreshDesktopAccount(std::weak_ptr<NotchViewModel> weakSelf)
{
    const auto account = withOwner(weakSelf, &NotchViewModel::desktopAccount_).value_or(nullptr);
    if (!account)
        co_return;
    try {
        co_await account->refreshStatus({.applyPreferences = true, .keepPairingIfUnlinked = false});
    } catch (const std::exception&) {
        // The account model shows its own state; a failed refresh changes nothing here.
    }
}

void NotchViewModel::applySchedule(Coordinates place)
{
    const TimeZone zone = timeZone.get();
    const double now = clock_.now();
    const double tomorrow = Calendar::gregorian(zone).addingDays(now, 1).value_or(now);
    // The settings are read afresh for each day.
    const auto compute = [&](double date) {
        return prayers_.computeDailySchedule(date, settings_.prayerCalculationSettings(), zone, place);
    };
    auto today = compute(now);
    auto next = compute(tomorrow);
    schedule.set(std::move(today));
    nextSchedule.set(std::move(next));
    if (evaluateStickyReminderNow())
        scheduleStickyReminderTask();
    syncNotifications();
}

// While the clock is shifted nothing is scheduled or removed.
void NotchViewModel::syncNotifications()
{
    if (clock_.isOffset())
        return;
    std::vector<DailyPrayerSchedule> days;
    for (const auto* day : {&schedule.get(), &nextSchedule.get()}) {
        if (*day)
            days.push_back(**day);
    }
    notifications_.reschedule(days, timeZone.get(), notificationPreferences.get(), settings_.use24HourClock(),
                              clock_.now());
}

}  // namespace zelmor
