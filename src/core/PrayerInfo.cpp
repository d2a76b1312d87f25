/*
 * Converts prayer kinds to their raw names and back by scanning all six kinds, and finds each
 * kind's transition video in a resources folder.
 */
#include "core/PrayerInfo.h"

#include <system_error>

namespace zelmor {

std::string_view rawValue(PrayerInfo::Kind kind)
{
    switch (kind) {
    case PrayerInfo::Kind::fajr: return "fajr";
    case PrayerInfo::Kind::sunrise: return "sunrise";
    case PrayerInfo::Kind::dhuhr: return "dhuhr";
    case PrayerInfo::Kind::asr: return "asr";
    case PrayerInfo::Kind::maghrib: return "maghrib";
    case PrayerInfo::Kind::isha: return "isha";
    }
    // Reached only for a value outside the six enumerators; the empty result is a name prayerKind
    // never matches.
    return {};
}

std::optional<PrayerInfo::Kind> prayerKind(std::string_view raw)
{
    for (const PrayerInfo::Kind kind : allPrayerKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

std::string_view transitionVideoName(PrayerInfo::Kind kind)
{
    switch (kind) {
    case PrayerInfo::Kind::fajr: return "06 - Isha-Fajr";
    case PrayerInfo::Kind::sunrise: return "01 - Fajr-Sunrise";
    case PrayerInfo::Kind::dhuhr: return "02 - Sunrise-Dhuhr";
    case PrayerInfo::Kind::asr: return "03 - Dhuhr-Asr";
    case PrayerInfo::Kind::maghrib: return "04 - Asr-Maghrib";
    case PrayerInfo::Kind::isha: return "05 - Maghrib-Isha";
    }
    return {};
}

std::optional<std::filesystem::path> transitionVideoURL(PrayerInfo::Kind kind,
                                                        const std::filesystem::path& resourcesFolder)
{
    std::filesystem::path video = resourcesFolder / transitionVideoName(kind);
    // The extension is appended as text, giving for example "01 - Fajr-Sunrise.mp4".
    video += ".mp4";
    std::error_code error;
    // The error_code overload turns a missing folder or an unreadable entry into none instead of
    // throwing; a directory with that name is also none.
    if (!std::filesystem::is_regular_file(video, error))
        return std::nullopt;
    return video;
}

}  // namespace zelmor
