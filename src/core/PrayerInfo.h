#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace zelmor {

// One prayer of one day: which prayer and the instant it begins (seconds since the Unix epoch,
// already adjusted and rounded).
struct PrayerInfo {
    // Ordered as the day runs. The raw values name prayers in notification identifiers and
    // settings keys.
    enum class Kind { fajr, sunrise, dhuhr, asr, maghrib, isha };

    Kind id = Kind::fajr;
    double time = 0;

    friend bool operator==(const PrayerInfo&, const PrayerInfo&) = default;
};

inline constexpr std::array<PrayerInfo::Kind, 6> allPrayerKinds{
    PrayerInfo::Kind::fajr, PrayerInfo::Kind::sunrise, PrayerInfo::Kind::dhuhr,
    PrayerInfo::Kind::asr,  PrayerInfo::Kind::maghrib, PrayerInfo::Kind::isha,
};

// "fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha".
std::string_view rawValue(PrayerInfo::Kind kind);
// The kind with exactly this raw value (case-sensitive); none for any other text.
std::optional<PrayerInfo::Kind> prayerKind(std::string_view rawValue);

// The name of the video of the transition into this prayer from the one before it
// ("06 - Isha-Fajr" for Fajr, numbered from Sunrise).
std::string_view transitionVideoName(PrayerInfo::Kind kind);
// The kind's transition video ("<name>.mp4") in the resources folder, or none when the
// folder does not hold it.
std::optional<std::filesystem::path> transitionVideoURL(PrayerInfo::Kind kind,
                                                        const std::filesystem::path& resourcesFolder);

}  // namespace zelmor
