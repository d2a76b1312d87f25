#pragma once

namespace zelmor {

// What kind of moment an announcement marks: a reminder some minutes ahead of the prayer,
// the prayer's start, or the sticky reminder five minutes ahead.
class PrayerAnnouncementFlavor {
public:
    enum class Case { reminder, prayerStart, stickyReminder };

    static PrayerAnnouncementFlavor reminder(int minutes) { return {Case::reminder, minutes}; }
    static PrayerAnnouncementFlavor prayerStart() { return {Case::prayerStart, 0}; }
    static PrayerAnnouncementFlavor stickyReminder() { return {Case::stickyReminder, 0}; }

    Case kind() const { return case_; }
    // The reminder's lead; 0 for the other cases.
    int minutes() const { return minutes_; }
    // How long before the prayer time the moment lies: minutes x 60 s, 0 s, or 300 s.
    double leadSeconds() const
    {
        switch (case_) {
        case Case::reminder:
            return minutes_ * 60.0;
        case Case::prayerStart:
            return 0;
        case Case::stickyReminder:
            return 300;
        }
        return 0;
    }

    // The case and, for a reminder, its minutes.
    friend bool operator==(const PrayerAnnouncementFlavor&, const PrayerAnnouncementFlavor&) = default;

private:
    PrayerAnnouncementFlavor(Case flavorCase, int minutes) : case_(flavorCase), minutes_(minutes) {}

    Case case_;
    int minutes_;
};

}  // namespace zelmor
