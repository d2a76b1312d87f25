/*
 * Implements the model's entry points: construction, the send paths, the presentation flag,
 * derived texts, observer adapters and the field operations that end an announcement or a sticky
 * reminder. Every send reduces first, then performs the commands, then hands the effects to one
 * task, so effects see fields that already show the event. The field operations do not cancel
 * timers themselves; they append cancel commands, and whoever holds the list must perform it.
 */
#include "notch/NotchViewModel.h"

#include "notch/NotchTexts.h"
#include "notch/NotchViewModelEffect.h"

namespace zelmor {

// The constructor is private, so std::make_shared cannot reach it; the model is owned by a
// shared_ptr before clock observation starts, so whatever that starts can hold it weakly.
std::shared_ptr<NotchViewModel> NotchViewModel::create(const Services& services)
{
    std::shared_ptr<NotchViewModel> model(new NotchViewModel(services));
    model->startObservingClock();
    return model;
}

// Every observed field runs on the services' executor. The onboarding step starts at 1, the zone
// at the system's, the notification switches as stored, and the presentation flag at true.
NotchViewModel::NotchViewModel(const Services& services)
    : state(services.executor, NotchState::idle),
      schedule(services.executor, std::nullopt),
      nextSchedule(services.executor, std::nullopt),
      onboardingStep(services.executor, 1),
      updateAvailable(services.executor, false),
      locationName(services.executor, std::nullopt),
      timeZone(services.executor, TimeZone::current()),
      isResolvingTimeZone(services.executor, false),
      isUsingCachedLocationFallback(services.executor, false),
      notificationPreferences(services.executor, services.settings.notificationPreferences()),
      announcingPrayer(services.executor, std::nullopt),
      announcingFlavor(services.executor, std::nullopt),
      stickyReminderPrayer(services.executor, std::nullopt),
      stickyReminderTargetDate(services.executor, std::nullopt),
      stickyReminderAccountabilityPrayer(services.executor, std::nullopt),
      dismissedStickyWindow(services.executor, std::nullopt),
      isRefreshing(services.executor, false),
      location_(services.location),
      prayers_(services.prayers),
      settings_(services.settings),
      notifications_(services.notifications),
      desktopAccount_(services.desktopAccount),
      clock_(services.clock),
      analytics_(services.analytics),
      haptics_(services.haptics),
      appHost_(services.appHost),
      executor_(services.executor),
      isNotchPresentation_(services.executor, true)
{
}

TaskHandle<void> NotchViewModel::send(const Event& event)
{
    // Order matters: commands are performed before send returns, and effects run only after both
    // the fields and the commands have settled.
    Reduction reduction = reduce(event);
    perform(reduction.commands);
    return runEffects(std::move(reduction.effects));
}

// Maps the reminder host's three events onto the model's own events; the task handles those sends
// return are discarded.
void NotchViewModel::send(PrayerReminderEvent event)
{
    switch (event) {
    case PrayerReminderEvent::systemDidWake:
        send(SystemDidWake{});
        return;
    case PrayerReminderEvent::appDidBecomeActive:
        send(AppDidBecomeActive{});
        return;
    case PrayerReminderEvent::scheduledPrayerRefresh:
        send(ScheduledPrayerRefresh{});
        return;
    }
}

void NotchViewModel::setNotchPresentation(bool isNotchPresentation)
{
    // Outside the reducer, so the cancel commands are performed here at once. Switching the flag
    // on starts nothing.
    isNotchPresentation_.set(isNotchPresentation);
    if (!isNotchPresentation) {
        Commands commands;
        endStickyReminder(commands);
        perform(commands);
    }
}

Subscription NotchViewModel::observeNotchPresentation(std::function<void(bool)> onChange)
{
    return isNotchPresentation_.observe(std::move(onChange));
}

bool NotchViewModel::hasActiveStickyReminder() const
{
    // Both fields are needed; clearStickyReminder always clears them together.
    return stickyReminderPrayer->has_value() && stickyReminderTargetDate->has_value();
}

NotchState NotchViewModel::restingState() const
{
    return hasActiveStickyReminder() ? NotchState::stickyReminder : NotchState::idle;
}

std::optional<std::string> NotchViewModel::manualLocationLabel() const
{
    // A manual place needs both coordinates; a stored label alone does not make one. The fallback
    // location name may itself be none.
    if (!settings_.manualLatitude() || !settings_.manualLongitude())
        return std::nullopt;
    if (auto label = settings_.manualPlaceLabel())
        return label;
    return locationName.get();
}

std::string NotchViewModel::clockText(double date) const
{
    // Passes no locale, so the user's is used.
    return zelmor::clockText(date, isResolvingTimeZone.get(), timeZone.get(), settings_.use24HourClock());
}

std::string NotchViewModel::announcementText(PrayerInfo::Kind kind, PrayerAnnouncementFlavor flavor) const
{
    return zelmor::announcementText(kind, flavor, timeZone.get(), clock_.now());
}

std::string NotchViewModel::hoverText(const PrayerTimelineValues& values) const
{
    // Priority: a running sticky reminder first, then an announcement, then the next prayer. With
    // the target 100 s ahead this reads "Fajr in 1m 40s"; at or past the target the duration is
    // none and "now" is appended.
    if (hasActiveStickyReminder()) {
        const double remaining = **stickyReminderTargetDate - values.now;
        return std::string(displayName(**stickyReminderPrayer)) + " in "
            + compactDurationTextWithSeconds(remaining).value_or("now");
    }
    // An announcement without a stored flavor reads as a prayer start.
    if (state.get() == NotchState::announcing && announcingPrayer->has_value())
        return announcementText(**announcingPrayer,
                                announcingFlavor->value_or(PrayerAnnouncementFlavor::prayerStart()));
    // With no next prayer the pill's second line is empty.
    if (!values.nextPrayer)
        return {};
    return std::string(displayName(values.nextPrayer->id)) + " at " + clockText(values.nextPrayer->time);
}

Subscription NotchViewModel::observeSchedule(std::function<void()> onChange)
{
    // These adapters drop the value and call the host's callback with no arguments.
    return schedule.observe([onChange = std::move(onChange)](const auto&) { onChange(); });
}

Subscription NotchViewModel::observeNextSchedule(std::function<void()> onChange)
{
    return nextSchedule.observe([onChange = std::move(onChange)](const auto&) { onChange(); });
}

Subscription NotchViewModel::observeTimeZone(std::function<void()> onChange)
{
    return timeZone.observe([onChange = std::move(onChange)](const auto&) { onChange(); });
}

Subscription NotchViewModel::observeState(std::function<void()> onChange)
{
    return state.observe([onChange = std::move(onChange)](const auto&) { onChange(); });
}

void NotchViewModel::endAnnouncement(Commands& commands)
{
    // The timer is not cancelled here: the cancel only takes effect once the caller performs the
    // commands.
    commands.push_back({command::CancelAnnounceTimer{}});
    announcingPrayer.set(std::nullopt);
    announcingFlavor.set(std::nullopt);
}

void NotchViewModel::clearStickyReminder(Commands& commands)
{
    commands.push_back({command::CancelStickyReminderTimer{}});
    stickyReminderPrayer.set(std::nullopt);
    stickyReminderTargetDate.set(std::nullopt);
    stickyReminderAccountabilityPrayer.set(std::nullopt);
}

void NotchViewModel::endStickyReminder(Commands& commands)
{
    // Without an active reminder nothing is appended, not even a cancel.
    if (!hasActiveStickyReminder())
        return;
    clearStickyReminder(commands);
    // Only the sticky state drops to idle; an expanded, hover or onboarding state is left as it
    // is.
    if (state.get() == NotchState::stickyReminder)
        state.set(NotchState::idle);
}

}  // namespace zelmor
