#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "async/ObservedField.h"
#include "async/ScopedTimer.h"
#include "async/Task.h"
#include "async/TaskHandle.h"
#include "core/AnalyticsCapturing.h"
#include "core/AppClock.h"
#include "core/DailyPrayerSchedule.h"
#include "core/DesktopPresentationOverride.h"
#include "core/LocationProviding.h"
#include "core/PrayerNotificationPreferences.h"
#include "core/PrayerTimesProviding.h"
#include "link/DesktopAccountProviding.h"
#include "notch/NotchNavigation.h"
#include "notch/NotchState.h"
#include "notch/PrayerTimelineValues.h"
#include "platform/desktop/AppHost.h"
#include "platform/desktop/Haptics.h"
#include "reminders/PrayerAnnouncementFlavor.h"
#include "reminders/PrayerNotificationScheduling.h"
#include "reminders/PrayerReminderHost.h"
#include "settings/SettingsStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zelmor {

// The one state holder behind the notch and the tray presentation. Everything that wants to change
// it sends one event: a synchronous reducer moves the fields and returns, as values, the commands
// (settings writes, analytics, the account's preference sync, timer cancels) that send() performs
// before it returns, and the effects, which one task then runs in order. Main thread only; the
// model is shared, and its tasks and timers hold it weakly. Dates are seconds since the Unix epoch.
//
// The public fields are for reading and observing; outside code attaches the navigation and
// sets, through setNotchPresentation(), the presentation flag.
class NotchViewModel final : public PrayerReminderHost, public std::enable_shared_from_this<NotchViewModel> {
public:
    // Events, in tag order.
    struct SetManualLocation { LocationResult result; };
    struct SetCalculationMethod { PrayerAstronomy::CalculationMethod method; };
    struct SetMadhab { PrayerAstronomy::Madhab madhab; };
    struct SetHighLatitudeRule { std::optional<PrayerAstronomy::HighLatitudeRule> rule; };  // none: automatic
    struct SetShafaq { PrayerAstronomy::Shafaq shafaq; };
    struct SetUse24HourClock { bool enabled; };
    struct SetLaunchAtLogin { bool enabled; };
    struct SetDesktopPresentationOverride { DesktopPresentationOverride mode; };
    struct SetUpdateAvailable { bool available; };
    struct SetStickyReminderEnabled { bool enabled; };
    struct UpdateNotificationPreferences { PrayerNotificationPreferences preferences; };
    struct PrayerAnnounceRequested { PrayerInfo::Kind kind; PrayerAnnouncementFlavor flavor; };
    struct Start {};
    struct EnterHover {};
    struct ExitHover {};
    struct ToggleExpanded {};
    struct Collapse {};
    struct ToggleDetail {};
    struct RequestManualLocation {};
    struct UseCurrentLocation {};
    struct OpenAbout {};
    struct OpenAdjustments {};
    struct OpenDesktopPairing {};
    struct SignOutDesktopAccount {};
    struct OpenUpdateWindow {};
    struct Quit {};
    struct ShowOnboarding {};
    struct AllowLocation {};
    struct DenyLocation {};
    struct CompleteOnboarding {};
    struct RefreshPrayerTimes {};
    struct SystemDidWake {};
    struct AppDidBecomeActive {};
    struct ScheduledPrayerRefresh {};
    struct NotificationCopyUpdated {};
    struct PresentExpanded {};
    struct PrayerAnnounceTimedOut {};
    struct MarkStickyPrayerPrayed {};
    struct StickyReminderTimedOut {};

    using Event = std::variant<
        SetManualLocation, SetCalculationMethod, SetMadhab, SetHighLatitudeRule, SetShafaq, SetUse24HourClock,
        SetLaunchAtLogin, SetDesktopPresentationOverride, SetUpdateAvailable, SetStickyReminderEnabled,
        UpdateNotificationPreferences, PrayerAnnounceRequested, Start, EnterHover, ExitHover, ToggleExpanded,
        Collapse, ToggleDetail, RequestManualLocation, UseCurrentLocation, OpenAbout, OpenAdjustments,
        OpenDesktopPairing, SignOutDesktopAccount, OpenUpdateWindow, Quit, ShowOnboarding, AllowLocation,
        DenyLocation, CompleteOnboarding, RefreshPrayerTimes, SystemDidWake, AppDidBecomeActive,
        ScheduledPrayerRefresh, NotificationCopyUpdated, PresentExpanded, PrayerAnnounceTimedOut,
        MarkStickyPrayerPrayed, StickyReminderTimedOut>;

    // What the model works through; all outlive it. `desktopAccount` may be null: every account
    // step is then skipped.
    struct Services {
        LocationProviding& location;
        const PrayerTimesProviding& prayers;
        SettingsStore& settings;
        PrayerNotificationScheduling& notifications;
        DesktopAccountProviding* desktopAccount;
        AppClock& clock;
        AnalyticsCapturing& analytics;
        Haptics& haptics;
        AppHost& appHost;
        Executor& executor;
    };

    // Idle, no schedules, the system's zone, notification switches as stored; observes the clock.
    // Computes nothing: the `Start` event does.
    static std::shared_ptr<NotchViewModel> create(const Services& services);
    NotchViewModel(const NotchViewModel&) = delete;
    NotchViewModel& operator=(const NotchViewModel&) = delete;

    // Reduces the event and performs its commands at once (fields, settings and analytics change
    // before it returns), then runs its effects in order in one task, whose handle it returns; an
    // empty handle when there are none.
    TaskHandle<void> send(const Event& event);

    // Read and observed outside; only the model writes them.
    template <class T>
    using Field = ObservedField<NotchViewModel, T>;

    Field<NotchState> state;
    Field<std::optional<DailyPrayerSchedule>> schedule;      // today's
    Field<std::optional<DailyPrayerSchedule>> nextSchedule;  // tomorrow's
    Field<int> onboardingStep;                                // 1 location, 2 phone link
    Field<bool> updateAvailable;
    Field<std::optional<std::string>> locationName;
    Field<TimeZone> timeZone;             // the location's; all schedule arithmetic uses it
    Field<bool> isResolvingTimeZone;      // a place is being looked up and its zone is not known yet
    Field<bool> isUsingCachedLocationFallback;
    Field<PrayerNotificationPreferences> notificationPreferences;
    Field<std::optional<PrayerInfo::Kind>> announcingPrayer;
    Field<std::optional<PrayerAnnouncementFlavor>> announcingFlavor;
    Field<std::optional<PrayerInfo::Kind>> stickyReminderPrayer;  // the coming prayer
    Field<std::optional<double>> stickyReminderTargetDate;        // its time: the window's end
    Field<std::optional<PrayerInfo::Kind>> stickyReminderAccountabilityPrayer;  // the one "I prayed" names
    Field<std::optional<double>> dismissedStickyWindow;  // the target of a window answered "I prayed"
    Field<bool> isRefreshing;

    // Where the windows, the panel, the presentation and the login item are reached; attached by
    // the composition root. Held weakly, like every owner the model's tasks reach back to: the
    // delegate behind it is shared and may be gone before the model's last task runs. Absent or
    // gone, its steps are skipped, and a denied location moves on without a city search.
    void setNavigation(std::weak_ptr<NotchNavigation> navigation) { navigation_ = std::move(navigation); }
    // Null when absent or gone.
    std::shared_ptr<NotchNavigation> navigation() const { return navigation_.lock(); }

    // Whether the notch (not the tray) presents the model. Switching it off ends a sticky reminder.
    bool isNotchPresentation() const { return isNotchPresentation_.get(); }
    void setNotchPresentation(bool isNotchPresentation);
    [[nodiscard]] Subscription observeNotchPresentation(std::function<void(bool)> onChange);

    bool hasActiveStickyReminder() const;
    // Where a transient state returns to: the sticky reminder while one runs, else idle.
    NotchState restingState() const;
    // The stored manual place's label (else the location name); none without a manual place.
    std::optional<std::string> manualLocationLabel() const;

    // Texts read from the model's fields: a prayer's clock time, an announcement line, and the
    // pill's second line for a snapshot.
    std::string clockText(double date) const;
    std::string announcementText(PrayerInfo::Kind kind, PrayerAnnouncementFlavor flavor) const;
    std::string hoverText(const PrayerTimelineValues& values) const;

    AppClock& clock() const { return clock_; }

    // PrayerReminderHost
    const std::optional<DailyPrayerSchedule>& todaySchedule() const override { return schedule.get(); }
    const std::optional<DailyPrayerSchedule>& tomorrowSchedule() const override { return nextSchedule.get(); }
    const TimeZone& scheduleTimeZone() const override { return timeZone.get(); }
    bool isOnboarding() const override { return state.get() == NotchState::onboarding; }
    SettingsStore& settingsStore() const override { return settings_; }
    Subscription observeSchedule(std::function<void()> onChange) override;
    Subscription observeNextSchedule(std::function<void()> onChange) override;
    Subscription observeTimeZone(std::function<void()> onChange) override;
    Subscription observeState(std::function<void()> onChange) override;
    void send(PrayerReminderEvent event) override;

private:
    // What the reducer returns, private to the sources (NotchViewModelEffect.h).
    struct Command;
    struct Effect;
    struct Reduction;
    using Commands = std::vector<Command>;
    struct Reducer;
    friend class NotchReducerProbe;  // tests read what reduce() returns
    class ResolvingTimeZone;
    class Refreshing;

    explicit NotchViewModel(const Services& services);

    // Moves the fields; everything else the event asks for comes back as values.
    Reduction reduce(const Event& event);
    void perform(const Commands& commands);
    TaskHandle<void> runEffects(std::vector<Effect> effects);
    static Task<void> runEffectList(std::weak_ptr<NotchViewModel> weakSelf, std::vector<Effect> effects);
    static Task<void> execute(std::weak_ptr<NotchViewModel> weakSelf, Effect effect);

    // Effects and refresh.
    enum class RefreshPass { finished, overtaken };
    static Task<void> refreshPrayerTimes(std::weak_ptr<NotchViewModel> weakSelf);
    static Task<RefreshPass> refreshPass(std::weak_ptr<NotchViewModel> weakSelf);
    static Task<void> resolveManualLocation(std::weak_ptr<NotchViewModel> weakSelf, LocationResult result);
    static Task<void> requestNotificationAuthorizationThenEnable(std::weak_ptr<NotchViewModel> weakSelf,
                                                                 PrayerNotificationPreferences preferences);
    static Task<void> signOutDesktopAccount(std::weak_ptr<NotchViewModel> weakSelf);
    static Task<void> refreshDesktopAccount(std::weak_ptr<NotchViewModel> weakSelf);
    // Looks the place up; a failure is logged and the place's fields stay as they are.
    static Task<void> resolvePlace(LocationProviding& location, Coordinates coordinates);
    void takePlace(std::optional<std::string> name);
    void applySchedule(Coordinates place);
    void syncNotifications();

    // Announcements and the sticky reminder.
    bool isAnnouncementDue(PrayerInfo::Kind kind, PrayerAnnouncementFlavor flavor) const;
    // Appends to `commands` what it needs performed. `enabled` is the sticky reminder's setting as the
    // caller knows it: the reducer may be about to store it.
    bool evaluateStickyReminder(bool enabled, Commands& commands);
    // Outside the reducer: evaluates with the stored setting and performs its commands at once.
    bool evaluateStickyReminderNow();
    bool isStickyReminderEnabled() const;
    std::optional<PrayerInfo> stickyReminderCandidate(double now) const;
    void scheduleStickyReminderTask();
    void startAnnounceTimer();
    void startObservingClock();
    void clockChanged();
    // The field operations: they clear the fields and append the timer's cancel to `commands`.
    void endAnnouncement(Commands& commands);
    void clearStickyReminder(Commands& commands);
    // Ends an active reminder; the sticky state returns to idle.
    void endStickyReminder(Commands& commands);

    LocationProviding& location_;
    const PrayerTimesProviding& prayers_;
    SettingsStore& settings_;
    PrayerNotificationScheduling& notifications_;
    DesktopAccountProviding* desktopAccount_;
    AppClock& clock_;
    AnalyticsCapturing& analytics_;
    Haptics& haptics_;
    AppHost& appHost_;
    Executor& executor_;
    std::weak_ptr<NotchNavigation> navigation_;

    Observed<bool> isNotchPresentation_;
    ScopedTimer announceTimer_;
    ScopedTimer stickyReminderTimer_;
    bool isObservingClock_ = false;
    Subscription clockObservation_;
    // Raised whenever a manual place is stored or cleared: a place lookup that finds it moved
    // has been overtaken.
    std::int64_t locationGeneration_ = 0;
    // Lookups under way that keep the zone unresolved.
    int resolvingCount_ = 0;
};

}  // namespace zelmor
