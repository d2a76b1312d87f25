// The reducer: one event moves the fields and returns, in order, the commands (settings writes,
// analytics, the account's sync, timer cancels) and the effects. It never waits, never sends, and
// touches nothing outside the model's fields: send() performs what it returns.

#include "notch/NotchViewModel.h"
#include "notch/NotchViewModelEffect.h"

namespace zelmor {

// One call operator per event kind, chosen by std::visit in reduce(). Each operator reads and
// moves the model's fields, appends commands through emit(), and returns the effects in the order
// send() performs them. std::visit needs an operator that can take every event kind.
struct NotchViewModel::Reducer {
    using Effects = std::vector<Effect>;

    NotchViewModel& model;
    // The Reduction's own list. Every emit() appends to it, so commands keep the order in which
    // the handlers emitted them.
    Commands& commands;

    // The settings events: an equal effective value changes nothing.

    Effects operator()(const SetManualLocation& e) const { return {{effect::ResolveManualLocation{e.result}}}; }

    // Compared with the stored setting. An equal method returns before any command, so nothing is
    // stored, captured or synced. A new method stores it, captures it, queues a sync (only with a
    // desktop account) and refreshes the times, in that order.
    Effects operator()(const SetCalculationMethod& e) const
    {
        if (model.settings_.calculationMethod() == e.method)
            return {};
        emit({command::StoreCalculationMethod{e.method}});
        capture(analytics::CalculationMethodChanged{e.method});
        queuePreferenceSync();
        return {{effect::RefreshPrayerTimes{}}};
    }

    Effects operator()(const SetMadhab& e) const
    {
        if (model.settings_.madhab() == e.madhab)
            return {};
        emit({command::StoreMadhab{e.madhab}});
        capture(analytics::MadhabChanged{e.madhab});
        queuePreferenceSync();
        return {{effect::RefreshPrayerTimes{}}};
    }

    // Unlike the method and the madhab, this rule and the shafaq are stored and synced but never
    // captured in analytics.
    Effects operator()(const SetHighLatitudeRule& e) const
    {
        if (model.settings_.highLatitudeRule() == e.rule)
            return {};
        emit({command::StoreHighLatitudeRule{e.rule}});
        queuePreferenceSync();
        return {{effect::RefreshPrayerTimes{}}};
    }

    Effects operator()(const SetShafaq& e) const
    {
        if (model.settings_.shafaq() == e.shafaq)
            return {};
        emit({command::StoreShafaq{e.shafaq}});
        queuePreferenceSync();
        return {{effect::RefreshPrayerTimes{}}};
    }

    // The clock format goes through the same store, sync and refresh path as the calculation
    // settings.
    Effects operator()(const SetUse24HourClock& e) const
    {
        if (model.settings_.use24HourClock() == e.enabled)
            return {};
        emit({command::StoreUse24HourClock{e.enabled}});
        queuePreferenceSync();
        return {{effect::RefreshPrayerTimes{}}};
    }

    // Launch at login is stored and handed to the login item, but it is never queued for sync and
    // never refreshes the times.
    Effects operator()(const SetLaunchAtLogin& e) const
    {
        if (model.settings_.launchAtLogin() == e.enabled)
            return {};
        emit({command::StoreLaunchAtLogin{e.enabled}});
        return {{effect::SetLoginItem{e.enabled}}};
    }

    // A new display mode is stored and captured but never queued for sync.
    Effects operator()(const SetDesktopPresentationOverride& e) const
    {
        if (model.settings_.desktopPresentationOverride() == e.mode)
            return {};
        emit({command::StoreDesktopPresentationOverride{e.mode}});
        capture(analytics::DisplayModeChanged{e.mode});
        return {{effect::DesktopPresentationOverrideChanged{}}};
    }

    // Set as given, with no comparison and no command or effect.
    Effects operator()(const SetUpdateAvailable& e) const
    {
        model.updateAvailable.set(e.available);
        return {};
    }

    // There is no equality check, so the flag is stored on every event. Disabling ends the
    // reminder at once. Enabling evaluates it straight away and starts the timer only when
    // evaluateStickyReminder returns true.
    Effects operator()(const SetStickyReminderEnabled& e) const
    {
        emit({command::StoreStickyReminderEnabled{e.enabled}});
        if (!e.enabled) {
            model.endStickyReminder(commands);
            return {};
        }
        if (model.evaluateStickyReminder(true, commands))
            return {{effect::StartStickyReminderTimer{}}};
        return {};
    }

    Effects operator()(const UpdateNotificationPreferences& e) const
    {
        const PrayerNotificationPreferences& current = model.notificationPreferences.get();
        if (current == e.preferences)
            return {};
        // A change while the master switch is on, or one that turns it off, is stored at once and
        // syncs the notifications. Example: current master false, new master true: the model's
        // preferences stay as they were, and only the authorization effect carrying the new
        // preferences is returned.
        if (current.masterEnabled || !e.preferences.masterEnabled) {
            model.notificationPreferences.set(e.preferences);
            emit({command::StoreNotificationPreferences{e.preferences}});
            return {{effect::SyncNotifications{}}};
        }
        // Switching notifications on asks for permission first; nothing is stored before it is given.
        return {{effect::RequestNotificationAuthorizationThenEnable{e.preferences}}};
    }

    // Announcements and the sticky reminder.

    Effects operator()(const PrayerAnnounceRequested& e) const
    {
        using Flavor = PrayerAnnouncementFlavor::Case;
        // Sunrise is never announced, and nothing is announced during onboarding or when the model
        // finds the announcement not due.
        if (e.kind == PrayerInfo::Kind::sunrise || model.state.get() == NotchState::onboarding
            || !model.isAnnouncementDue(e.kind, e.flavor))
            return {};
        // A sticky-reminder flavour with reminders disabled is not dropped here. It falls through
        // to the ordinary announcement below.
        if (e.flavor.kind() == Flavor::stickyReminder && model.isStickyReminderEnabled()) {
            if (model.evaluateStickyReminder(true, commands))
                return {{effect::StartStickyReminderTimer{}}};
            return {};
        }
        // At the prayer time the start may come before the sticky time-out: it ends the reminder
        // of its own prayer as the time-out would, so that "It's time" is not lost.
        if (e.flavor.kind() == Flavor::prayerStart && model.stickyReminderPrayer.get() == e.kind)
            model.endStickyReminder(commands);
        // Only idle starts an announcement. Hover, an open panel or a running announcement drop
        // it, though the sticky reminder ended just above stays ended.
        if (model.state.get() != NotchState::idle)
            return {};
        model.announcingPrayer.set(e.kind);
        model.announcingFlavor.set(e.flavor);
        model.state.set(NotchState::announcing);
        return {{effect::StartAnnounceTimer{}}};
    }

    Effects operator()(const PrayerAnnounceTimedOut&) const
    {
        // A time-out that arrives after the state has already moved on does nothing.
        // moveEndingAnnouncement has already called endAnnouncement in that case.
        if (model.state.get() != NotchState::announcing)
            return {};
        model.endAnnouncement(commands);
        model.state.set(model.restingState());
        return {};
    }

    Effects operator()(const MarkStickyPrayerPrayed&) const
    {
        if (!model.hasActiveStickyReminder())
            return {};
        // The double dereference is reached only after hasActiveStickyReminder() has passed.
        capture(analytics::StickyReminderDismissed{**model.stickyReminderPrayer});
        // The target date is read before clearStickyReminder runs, so the dismissed window is the
        // active reminder's.
        model.dismissedStickyWindow.set(model.stickyReminderTargetDate.get());
        model.clearStickyReminder(commands);
        // Goes straight to idle, not to restingState().
        model.state.set(NotchState::idle);
        return {};
    }

    Effects operator()(const StickyReminderTimedOut&) const
    {
        model.endStickyReminder(commands);
        return {};
    }

    // Presentation.

    Effects operator()(const EnterHover&) const
    {
        const NotchState current = model.state.get();
        // Hover starts only from idle, announcing or stickyReminder. Onboarding, an open panel and
        // an existing hover are left as they are.
        if (current != NotchState::idle && current != NotchState::announcing && current != NotchState::stickyReminder)
            return {};
        moveEndingAnnouncement(NotchState::hover);
        return {{effect::PerformHoverHaptic{}}};
    }

    Effects operator()(const ExitHover&) const
    {
        if (model.state.get() != NotchState::hover)
            return {};
        model.state.set(model.restingState());
        return {{effect::PerformHoverHaptic{}}};
    }

    Effects operator()(const ToggleExpanded&) const
    {
        // Any state that is not collapsed goes back to restingState(), with no analytics event.
        // Only opening the panel is captured.
        if (!isCollapsed(model.state.get())) {
            model.state.set(model.restingState());
            return {};
        }
        moveEndingAnnouncement(NotchState::expanded);
        capture(analytics::PrayerPanelExpanded{});
        return {};
    }

    Effects operator()(const Collapse&) const
    {
        moveEndingAnnouncement(model.restingState());
        return {};
    }

    Effects operator()(const ToggleDetail&) const
    {
        switch (model.state.get()) {
        case NotchState::expanded:
            model.state.set(NotchState::expandedDetail);
            capture(analytics::PrayerDetailViewed{});
            return {};
        case NotchState::expandedDetail:
            model.state.set(NotchState::expanded);
            return {};
        default:
            return {};
        }
    }

    Effects operator()(const PresentExpanded&) const
    {
        // The panel is opened only from a collapsed state, but the external-present effect is
        // returned either way.
        if (isCollapsed(model.state.get()))
            moveEndingAnnouncement(NotchState::expanded);
        return {{effect::PresentPanelExternally{}}};
    }

    // Location.

    Effects operator()(const RequestManualLocation&) const { return {{effect::RequestManualLocation{}}}; }

    Effects operator()(const UseCurrentLocation&) const
    {
        // Without a manual place nothing changes and nothing is refreshed.
        if (!hasManualPlace())
            return {};
        emit({command::ClearManualLocation{}});
        // Incremented each time the manual place is cleared, alongside clearing the location name.
        ++model.locationGeneration_;
        model.locationName.set(std::nullopt);
        return {{effect::RefreshPrayerTimes{}}};
    }

    // Lifecycle and refresh.

    Effects operator()(const Start&) const
    {
        // Only an onboarded start refreshes the times. Otherwise the panel enters onboarding and
        // nothing is refreshed.
        if (model.settings_.isOnboardingComplete())
            return {{effect::RefreshPrayerTimes{}}};
        model.state.set(NotchState::onboarding);
        return {};
    }

    Effects operator()(const RefreshPrayerTimes&) const { return {{effect::RefreshPrayerTimes{}}}; }

    Effects operator()(const SystemDidWake&) const
    {
        if (!model.settings_.isOnboardingComplete())
            return {};
        // The account is refreshed only when one exists and is linked. The prayer refresh always
        // comes first in the returned list.
        if (model.desktopAccount_ && model.desktopAccount_->isLinked())
            return {{effect::RefreshPrayerTimes{}}, {effect::RefreshDesktopAccount{}}};
        return {{effect::RefreshPrayerTimes{}}};
    }

    Effects operator()(const AppDidBecomeActive&) const { return refreshWhenOnboarded(); }
    Effects operator()(const ScheduledPrayerRefresh&) const { return refreshWhenOnboarded(); }

    Effects operator()(const NotificationCopyUpdated&) const
    {
        if (!model.settings_.isOnboardingComplete())
            return {};
        return {{effect::SyncNotifications{}}};
    }

    // Onboarding.

    Effects operator()(const ShowOnboarding&) const
    {
        // The step is reset to 1 whatever the current state or step.
        emit({command::ResetOnboarding{}});
        model.onboardingStep.set(1);
        model.state.set(NotchState::onboarding);
        return {};
    }

    Effects operator()(const AllowLocation&) const
    {
        model.onboardingStep.set(2);
        return {{effect::RefreshPrayerTimes{}}};
    }

    Effects operator()(const DenyLocation&) const
    {
        // With a city search to open the step waits for a place; without one it moves on.
        if (model.navigation())
            return {{effect::RequestManualLocation{}}};
        model.onboardingStep.set(2);
        return {};
    }

    Effects operator()(const CompleteOnboarding&) const
    {
        // Completing needs a place, either manual coordinates or cached coordinates. Without one
        // it asks for a manual place and leaves the state and settings as they were.
        if (!hasManualPlace() && !model.location_.cachedCoordinates())
            return {{effect::RequestManualLocation{}}};
        capture(analytics::OnboardingCompleted{});
        emit({command::MarkOnboardingComplete{}});
        model.state.set(NotchState::expanded);
        return {{effect::RefreshPrayerTimes{}}, {effect::OnboardingComplete{}}};
    }

    // Commands.

    Effects operator()(const OpenAbout&) const { return {{effect::OpenAbout{}}}; }
    Effects operator()(const OpenAdjustments&) const { return {{effect::OpenAdjustments{}}}; }
    Effects operator()(const OpenDesktopPairing&) const { return {{effect::OpenDesktopPairing{}}}; }
    Effects operator()(const SignOutDesktopAccount&) const { return {{effect::SignOutDesktopAccount{}}}; }
    Effects operator()(const OpenUpdateWindow&) const { return {{effect::OpenUpdateWindow{}}}; }
    Effects operator()(const Quit&) const { return {{effect::Quit{}}}; }

private:
    // The only way commands are added, so the list order is the call order within a handler.
    void emit(Command command) const { commands.push_back(std::move(command)); }

    void capture(AnalyticsEvent event) const { emit({command::CaptureAnalytics{std::move(event)}}); }

    // Queued whenever a desktop account object exists, linked or not.
    void queuePreferenceSync() const
    {
        if (model.desktopAccount_)
            emit({command::QueuePreferenceSync{}});
    }

    // Both coordinates must be stored. A latitude without a longitude is no manual place.
    bool hasManualPlace() const { return model.settings_.manualLatitude() && model.settings_.manualLongitude(); }

    // An announcement under way ends before the state moves on.
    void moveEndingAnnouncement(NotchState next) const
    {
        // The announcement is ended before the new state is set, so its end runs while the state
        // still reads announcing.
        if (model.state.get() == NotchState::announcing)
            model.endAnnouncement(commands);
        model.state.set(next);
    }

    Effects refreshWhenOnboarded() const
    {
        if (!model.settings_.isOnboardingComplete())
            return {};
        return {{effect::RefreshPrayerTimes{}}};
    }
};

NotchViewModel::Reduction NotchViewModel::reduce(const Event& event)
{
    Reduction reduction;
    // The Reducer holds references to this model and to reduction.commands. Commands fill in while
    // the visit runs, and the effects are its return value.
    reduction.effects = std::visit(Reducer{*this, reduction.commands}, event);
    return reduction;
}

}  // namespace zelmor
