// Random sequences of events, clock changes, passing time, presentation flips and fake answers in
// any order. Fixed seeds; a failure names its seed and step.

#include "NotchModelFixture.h"
#include "NotchTransitionTable.h"

#include <random>
#include <sstream>

namespace zelmor {
namespace {

using namespace notchtest;
using Flavor = PrayerAnnouncementFlavor;
using S = NotchState;

// Manual location choices for SetManualLocation; the second one has no country code.
const LocationResult picks[] = {
    {"a", "Paris, France", {48.8566, 2.3522}, "FR"},
    {"b", "Cairo, Egypt", {30.0444, 31.2357}, std::nullopt},
};
// Answers for reverse lookups; the third carries neither a name nor a country, only a time zone.
const PendingLocationProvider::Place places[] = {
    berlinPlace,
    {"Paris", "FR", TimeZone::named("Europe/Paris").value()},
    {std::nullopt, std::nullopt, TimeZone::named("Africa/Cairo").value()},
};

// One seed per instance, starting at 15:10 on the fixture's day, twenty minutes before Asr, with
// fakes that keep every location request, lookup and permission request waiting until answer()
// resolves it.
class RandomSequenceTest : public NotchModelTest, public testing::WithParamInterface<unsigned> {
protected:
    RandomSequenceTest() : NotchModelTest(march7(15, 10)), random(GetParam())
    {
        // Clearing the automatic answers leaves these calls pending, so their replies can arrive
        // in any order with the other steps.
        location.autoFix.reset();
        location.autoPlace.reset();
        notifications.autoGrant.reset();
        // Half the seeds start onboarded and about two in three have an account, so Start takes
        // different paths.
        if (pick(2))
            settings.markOnboardingComplete();
        makeModel(pick(3) != 0);
        attachNavigation();
        send(VM::Start{});
    }

    // Draws uniformly from 0 to count − 1; every caller passes at least 2.
    std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); }

    // One random step; `what` says what it was.
    void step(std::string& what)
    {
        // Weights out of ten: three table events, two answers, and one each for other events,
        // announcements, clock moves, waits and presentation flips.
        switch (pick(10)) {
        case 0:
        case 1:
        case 2:
            tableEvent(what);
            break;
        case 3:
            otherEvent(what);
            break;
        case 4:
            announce(what);
            break;
        case 5:
        case 6:
            answer(what);
            break;
        case 7:
            moveClock(what);
            break;
        case 8: {
            // Advancing the executor lets timers due within the wait fire, from half a second up
            // to half an hour.
            const double seconds[] = {0.5, 1, 5, 30, 120, 300, 1800};
            const double s = seconds[pick(std::size(seconds))];
            what = "wait " + std::to_string(s) + " s";
            executor.advance(s);
            break;
        }
        case 9: {
            // Notch presentation two times in three, so the sticky reminder, which needs the
            // notch, is reachable often.
            const bool notch = pick(3) != 0;
            what = notch ? "notch presentation" : "tray presentation";
            model->setNotchPresentation(notch);
            executor.runUntilIdle();
            break;
        }
        }
    }

    // A presentation event, checked against the transition table the moment it is reduced.
    void tableEvent(std::string& what)
    {
        // State, sticky flag and known place are read before the send, because the expected move
        // depends on where the model was.
        const TableEvent event = allTableEvents[pick(std::size(allTableEvents))];
        what = name(event);
        const S from = model->state.get();
        const bool sticky = model->hasActiveStickyReminder();
        // A place is known if both manual coordinates are stored or the provider holds a cached
        // position.
        const bool placeKnown = (settings.manualLatitude() && settings.manualLongitude()) || location.cached;
        // Sent without running the executor, so the check below sees the reduced state before any
        // follow-up task runs.
        model->send(toEvent(event));
        std::optional<S> expected = tableMove(from, event, sticky);
        // Completing onboarding without a place leaves the state where it was, whatever the table
        // says.
        if (event == TableEvent::completeOnboarding && !placeKnown)
            expected.reset();
        // No move in the table means the state must stay unchanged.
        EXPECT_EQ(model->state.get(), expected.value_or(from))
            << name(from) << (sticky ? " (sticky)" : "") << " -> " << name(model->state.get());
        // Runs the follow-up work only after the check, so the next step starts from idle.
        executor.runUntilIdle();
    }

    static VM::Event toEvent(TableEvent event)
    {
        switch (event) {
        case TableEvent::enterHover: return VM::EnterHover{};
        case TableEvent::exitHover: return VM::ExitHover{};
        case TableEvent::toggleExpanded: return VM::ToggleExpanded{};
        case TableEvent::collapse: return VM::Collapse{};
        case TableEvent::toggleDetail: return VM::ToggleDetail{};
        case TableEvent::presentExpanded: return VM::PresentExpanded{};
        case TableEvent::prayerAnnounceTimedOut: return VM::PrayerAnnounceTimedOut{};
        case TableEvent::markStickyPrayerPrayed: return VM::MarkStickyPrayerPrayed{};
        case TableEvent::showOnboarding: return VM::ShowOnboarding{};
        case TableEvent::completeOnboarding: return VM::CompleteOnboarding{};
        }
        return VM::Collapse{};
    }

    void otherEvent(std::string& what)
    {
        // Every entry is built on each call, so all their pick() draws happen before the choice;
        // the draws stay the same for a given seed.
        const std::pair<const char*, VM::Event> events[] = {
            {"setManualLocation", VM::SetManualLocation{picks[pick(std::size(picks))]}},
            {"useCurrentLocation", VM::UseCurrentLocation{}},
            {"refreshPrayerTimes", VM::RefreshPrayerTimes{}},
            {"start", VM::Start{}},
            {"systemDidWake", VM::SystemDidWake{}},
            {"scheduledPrayerRefresh", VM::ScheduledPrayerRefresh{}},
            {"allowLocation", VM::AllowLocation{}},
            {"denyLocation", VM::DenyLocation{}},
            {"setStickyReminderEnabled", VM::SetStickyReminderEnabled{pick(3) != 0}},
            {"stickyReminderTimedOut", VM::StickyReminderTimedOut{}},
            {"setMadhab", VM::SetMadhab{pick(2) ? PrayerAstronomy::Madhab::hanafi : PrayerAstronomy::Madhab::shafi}},
            {"updateNotificationPreferences",
             VM::UpdateNotificationPreferences{{.masterEnabled = pick(2) != 0, .start = {{Kind::asr, true}}}}},
            {"notificationCopyUpdated", VM::NotificationCopyUpdated{}},
            {"signOutDesktopAccount", VM::SignOutDesktopAccount{}},
        };
        const auto& [name, event] = events[pick(std::size(events))];
        what = name;
        send(event);
    }

    void announce(std::string& what)
    {
        const Kind kinds[] = {Kind::dhuhr, Kind::asr, Kind::maghrib, Kind::sunrise};
        const Flavor flavors[] = {Flavor::reminder(15), Flavor::stickyReminder(), Flavor::prayerStart()};
        const Kind kind = kinds[pick(std::size(kinds))];
        const Flavor flavor = flavors[pick(std::size(flavors))];
        what = "announce " + std::string(rawValue(kind));
        // The start time is taken only when announcing begins, so a request made while already
        // announcing keeps the earlier start.
        const bool wasAnnouncing = model->state.get() == S::announcing;
        send(VM::PrayerAnnounceRequested{kind, flavor});
        if (!wasAnnouncing && model->state.get() == S::announcing)
            announcedAt = executor.monotonicNow();
    }

    // The oldest or the newest waiting call, answered one way or another.
    void answer(std::string& what)
    {
        const bool newest = pick(2) != 0;
        // Lookups are answered when no location request waits, otherwise on a coin toss; each
        // branch picks the oldest or the newest.
        if (!location.pendingLookups.empty() && (location.pendingFixes.empty() || pick(2))) {
            const std::size_t index = newest ? location.pendingLookups.size() - 1 : 0;
            if (pick(4) == 0) {
                what = "lookup fails";
                location.failLookup("offline", index);
            } else {
                what = "lookup answered";
                location.answerLookup(places[pick(std::size(places))], index);
            }
        } else if (!location.pendingFixes.empty()) {
            const std::size_t index = newest ? location.pendingFixes.size() - 1 : 0;
            switch (pick(4)) {
            case 0:
                what = "fix denied";
                // Before the denial, the cached position is set or cleared at random, so the model
                // may or may not have a place to fall back on.
                location.cached = pick(2) ? std::optional(berlinFix) : std::nullopt;
                location.answerFix(LocationError::denied, index);
                break;
            case 1:
                what = "fix throws";
                location.throwFromFix("gone", index);
                break;
            default:
                what = "fix answered";
                location.answerFix(berlinFix, index);
                // A good answer is also cached, keeping the place-known test in tableEvent in step
                // with the provider.
                location.cached = berlinFix;
                break;
            }
        } else if (!notifications.pendingAuthorizations.empty()) {
            what = "permission answered";
            // Permission requests are answered oldest first and removed before resolving, so the
            // completion cannot find itself still waiting.
            auto completion = notifications.pendingAuthorizations.front();
            notifications.pendingAuthorizations.erase(notifications.pendingAuthorizations.begin());
            completion.resolve(pick(2) != 0);
        } else {
            what = "nothing to answer";
        }
        executor.runUntilIdle();
    }

    void moveClock(std::string& what)
    {
        switch (pick(4)) {
        case 0: {
            // pick(241) − 120 gives −120 to +120 minutes; a draw of 0 gives −7200 s and 240 gives
            // +7200 s.
            const double seconds = (static_cast<double>(pick(241)) - 120) * 60;
            what = "clock moved " + std::to_string(seconds) + " s";
            clock.advance(seconds);
            break;
        }
        case 1:
            what = "clock paused";
            clock.setRate({0, "Paused"});
            break;
        case 2:
            what = "clock at 30x";
            clock.setRate({30, "30x"});
            break;
        default:
            what = "clock reset";
            clock.reset();
            break;
        }
        executor.runUntilIdle();
    }

    // What must hold whenever nothing is left to run now.
    void checkInvariants()
    {
        // Uses the app clock, which can be paused, sped up or moved, not the executor's monotonic
        // time.
        const double now = clock.now();
        // With no request or lookup waiting, no refresh or time-zone resolution may still be
        // flagged.
        if (location.pendingFixes.empty() && location.pendingLookups.empty()) {
            EXPECT_FALSE(model->isRefreshing.get());
            EXPECT_FALSE(model->isResolvingTimeZone.get());
        }
        if (model->state.get() == S::stickyReminder)
            EXPECT_TRUE(model->hasActiveStickyReminder());
        if (model->hasActiveStickyReminder()) {
            // The target must lie in the coming 301 s: for Asr at 15:30 the window runs from
            // 15:24:59 up to, but not including, 15:30:00.
            const double target = *model->stickyReminderTargetDate.get();
            EXPECT_LE(target - 301, now);
            EXPECT_LT(now, target);
            // An active reminder also requires the notch presentation and the reminder setting
            // enabled, with an absent setting read as true.
            EXPECT_TRUE(model->isNotchPresentation());
            EXPECT_TRUE(settings.boolValue(SettingsKey::stickyReminderEnabled, true));
        } else {
            // When no reminder is active, neither of its fields may hold a value.
            EXPECT_FALSE(model->stickyReminderPrayer->has_value() || model->stickyReminderTargetDate->has_value());
        }
        // While announcing, both the prayer and its flavour are set.
        if (model->state.get() == S::announcing) {
            EXPECT_TRUE(model->announcingPrayer->has_value());
            EXPECT_TRUE(model->announcingFlavor->has_value());
            // Its five-second timer is armed: it has not had the time to run out.
            EXPECT_LT(executor.monotonicNow() - announcedAt, 5);
        }
    }

    std::mt19937 random;
    double announcedAt = 0;
};

// Runs 400 steps and checks the invariants after each one. The trace carries the whole history up
// to the failing step, and the run stops at the first failure.
TEST_P(RandomSequenceTest, InvariantsHoldAtEveryIdlePoint)
{
    std::ostringstream history;
    for (int i = 0; i < 400; ++i) {
        std::string what;
        step(what);
        history << i << ": " << what << "\n";
        SCOPED_TRACE(history.str());
        checkInvariants();
        if (HasFailure())
            return;
    }
}

// Seeds 1 to 40; the range's upper end is exclusive.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomSequenceTest, testing::Range(1u, 41u));

}  // namespace
}  // namespace zelmor
