#pragma once

#include "core/PrayerInfo.h"
#include "notch/NotchState.h"
#include "notch/PrayerTimelineValues.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zelmor {

// What the expanded panel's first page keeps between redraws, and when its artwork plays: the
// artwork's two triggers, the kind whose transition plays, and whether the pointer is over it.
// Qt-free; the page widget feeds it the model's changes.
class State3ExpandedPage {
public:
    using Kind = PrayerInfo::Kind;

    // The kind before `kind` in the day's cycle, Sunrise included (Fajr's is Isha): the still
    // behind the transition video of `kind`.
    static Kind predecessor(Kind kind);

    // First evaluation: the transition kind follows the snapshot (Fajr without one); an open
    // panel plays it.
    void appear(NotchState state, std::optional<Kind> displayCurrentKind);
    // Opening from the pill or from onboarding plays; other changes do not.
    void stateChanged(NotchState oldState, NotchState newState, std::optional<Kind> displayCurrentKind);
    // A new current prayer while this page is up plays its transition.
    void displayKindChanged(std::optional<Kind> displayCurrentKind, NotchState state);

    // Plays from the middle (the play trigger) or replays from the start (the bounce trigger).
    void playTransition(Kind kind);
    void replayTransition(Kind kind);

    std::int64_t imageTrigger() const { return imageTrigger_; }
    std::int64_t bounceTrigger() const { return bounceTrigger_; }
    Kind transitionKind() const { return transitionKind_; }
    bool isHoveringImage = false;

private:
    std::int64_t imageTrigger_ = 0;
    std::int64_t bounceTrigger_ = 0;
    Kind transitionKind_ = Kind::fajr;
};

// The sticky reminder's countdown, "Maghrib in 4m 59s" ("... in now" once reached); none
// without a sticky prayer and target.
std::optional<std::string> stickyCountdownText(std::optional<PrayerInfo::Kind> stickyReminderPrayer,
                                               std::optional<double> stickyReminderTargetDate, double now);

// The page's subtitle: the sticky countdown when there is one, else the next prayer's headline.
std::string subtitleText(const PrayerTimelineValues& timeline, std::optional<PrayerInfo::Kind> stickyReminderPrayer,
                         std::optional<double> stickyReminderTargetDate);

}  // namespace zelmor
