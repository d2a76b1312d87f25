// The effects: one task per effect list runs them in order; the schedule refresh resolves the
// place and computes today's and tomorrow's schedules.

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
        if (const auto model = model_.lock()) {
            --model->resolvingCount_;
            model->isResolvingTimeZone.set(model->resolvingCount_ > 0);
        }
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
        if (const auto model = model_.lock())
            model->isRefreshing.set(false);
    }

private:
    std::weak_ptr<NotchViewModel> model_;
};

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

Task<void> NotchViewModel::execute(std::weak_ptr<NotchViewModel> weakSelf, Effect effect)
{
    if (const auto* resolve = std::get_if<effect::ResolveManualLocation>(&effect.value)) {
        co_await resolveManualLocation(std::move(weakSelf), resolve->result);
    } else if (const auto* request = std::get_if<effect::RequestNotificationAuthorizationThenEnable>(&effect.value)) {
        co_await requestNotificationAuthorizationThenEnable(std::move(weakSelf), request->preferences);
    } else if (std::holds_alternative<effect::RefreshPrayerTimes>(effect.value)) {
        co_await refreshPrayerTimes(std::move(weakSelf));
    } else if (std::holds_alternative<effect::SignOutDesktopAccount>(effect.value)) {
        co_await signOutDesktopAccount(std::move(weakSelf));
    } else if (std::holds_alternative<effect::RefreshDesktopAccount>(effect.value)) {
        co_await refreshDesktopAccount(std::move(weakSelf));
    } else if (const auto self = weakSelf.lock()) {
        self->executeAtOnce(effect);
    }
}

// The effects that do not wait.
void NotchViewModel::executeAtOnce(const Effect& effect)
{
    const auto call = [](const std::function<void()>& callback) {
        if (callback)
            callback();
    };
    std::visit(Overloaded{
                   [&](const effect::SetLoginItem& e) {
                       if (onSetLoginItem)
                           onSetLoginItem(e.enabled);
                   },
                   [&](const effect::PerformHoverHaptic&) { haptics_.performGenericFeedback(); },
                   [&](const effect::RequestManualLocation&) { call(onRequestManualLocation); },
                   [&](const effect::OnboardingComplete&) { call(onOnboardingComplete); },
                   [&](const effect::OpenAbout&) { call(onOpenAbout); },
                   [&](const effect::OpenAdjustments&) { call(onOpenAdjustments); },
                   [&](const effect::OpenDesktopPairing&) { call(onOpenDesktopPairing); },
                   [&](const effect::OpenUpdateWindow&) { call(onOpenUpdateWindow); },
                   [&](const effect::DesktopPresentationOverrideChanged&) {
                       call(onDesktopPresentationOverrideChanged);
                   },
                   [&](const effect::Quit&) { appHost_.terminate(); },
                   [&](const effect::SyncNotifications&) { syncNotifications(); },
                   [&](const effect::PresentPanelExternally&) { call(onPresentPanel); },
                   [&](const effect::StartAnnounceTimer&) { startAnnounceTimer(); },
                   [&](const effect::StartStickyReminderTimer&) { scheduleStickyReminderTask(); },
                   // The waiting effects are run by execute().
                   [](const auto&) {},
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
        self->applySchedule(place.latitude, place.longitude);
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
        self->applySchedule(place.latitude, place.longitude);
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
    self->applySchedule(place.latitude, place.longitude);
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
    self->applySchedule(place.latitude, place.longitude);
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
    PrayerNotificationScheduling* notifications = nullptr;
    if (const auto self = weakSelf.lock())
        notifications = &self->notifications_;
    else
        co_return;
    const bool granted = co_await notifications->requestAuthorization();
    const auto self = weakSelf.lock();
    if (!self)
        co_return;
    self->analytics_.captureAnalytics(analytics::NotificationPermissionResult{granted});
    if (!granted)
        co_return;
    self->notificationPreferences.set(preferences);
    self->settings_.setNotificationPreferences(preferences);
    self->syncNotifications();
}

// The generation is raised first, so that an answer already under way cannot undo the sign-out.
Task<void> NotchViewModel::signOutDesktopAccount(std::weak_ptr<NotchViewModel> weakSelf)
{
    DesktopAccountProviding* account = nullptr;
    if (const auto self = weakSelf.lock())
        account = self->desktopAccount_;
    if (!account)
        co_return;
    account->raiseGeneration();
    co_await account->signOut();
}

Task<void> NotchViewModel::refreshDesktopAccount(std::weak_ptr<NotchViewModel> weakSelf)
{
    DesktopAccountProviding* account = nullptr;
    if (const auto self = weakSelf.lock())
        account = self->desktopAccount_;
    if (!account)
        co_return;
    try {
        co_await account->refreshStatus(true, false);
    } catch (const std::exception&) {
        // The account model shows its own state; a failed refresh changes nothing here.
    }
}

void NotchViewModel::applySchedule(double latitude, double longitude)
{
    const TimeZone zone = timeZone.get();
    const double now = clock_.now();
    const double tomorrow = Calendar::gregorian(zone).addingDays(now, 1).value_or(now);
    const auto compute = [&](double date) {
        return prayers_.computeDailySchedule(date, settings_.calculationMethod(), settings_.madhab(),
                                             settings_.highLatitudeRule(), settings_.shafaq(),
                                             settings_.prayerAdjustments(), zone, latitude, longitude);
    };
    auto today = compute(now);
    auto next = compute(tomorrow);
    schedule.set(std::move(today));
    nextSchedule.set(std::move(next));
    if (evaluateStickyReminder())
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
