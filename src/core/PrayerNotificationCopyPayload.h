#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The server's alternative notification bodies. Texts compare as Unicode strings: canonically
// equivalent spellings (a precomposed "é" and "e" with a combining accent) are equal.

namespace zelmor {

using PrayerNotificationCopyTexts = std::vector<std::string>;

struct PrayerNotificationCopyRollout {
    // One request in this many gets a server text; absent or below 1 means 6.
    std::optional<std::int64_t> includeOneIn;

    friend bool operator==(const PrayerNotificationCopyRollout&, const PrayerNotificationCopyRollout&) = default;
};

// Texts per prayer, named as the document's keys. Sunrise's list is kept but never used.
struct PrayerNotificationCopyByPrayerPayload {
    PrayerNotificationCopyTexts Fajr;
    PrayerNotificationCopyTexts Sunrise;
    PrayerNotificationCopyTexts Dhuhr;
    PrayerNotificationCopyTexts Asr;
    PrayerNotificationCopyTexts Maghrib;
    PrayerNotificationCopyTexts Isha;
    PrayerNotificationCopyTexts jumuah;  // the Friday Dhuhr

    friend bool operator==(const PrayerNotificationCopyByPrayerPayload&, const PrayerNotificationCopyByPrayerPayload&);
};

// The texts of one request kind.
struct PrayerNotificationCopyKindPayload {
    PrayerNotificationCopyTexts common;  // for every prayer
    PrayerNotificationCopyByPrayerPayload byPrayer;

    friend bool operator==(const PrayerNotificationCopyKindPayload&, const PrayerNotificationCopyKindPayload&);
};

struct PrayerNotificationCopyPayload {
    std::string version;  // opaque; seeds every choice
    std::optional<PrayerNotificationCopyRollout> rollout;
    PrayerNotificationCopyKindPayload start;     // at-time requests
    PrayerNotificationCopyKindPayload before15;  // early requests, Maghrib's 25-minute one included

    friend bool operator==(const PrayerNotificationCopyPayload&, const PrayerNotificationCopyPayload&);
};

// A copy document that does not have the required shape. what() names the offending member.
class PrayerNotificationCopyDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the document strictly: every required member present, not null and of its JSON type;
// "rollout" and "includeOneIn" may be absent or null; other members are ignored. Anything else
// throws PrayerNotificationCopyDecodingError; nothing is read partially.
PrayerNotificationCopyPayload decodePrayerNotificationCopyPayload(const nlohmann::json& document);
// The same from JSON text; text that is not JSON throws PrayerNotificationCopyDecodingError too.
PrayerNotificationCopyPayload decodePrayerNotificationCopyPayload(std::string_view jsonText);
inline PrayerNotificationCopyPayload decodePrayerNotificationCopyPayload(const std::string& jsonText)
{
    return decodePrayerNotificationCopyPayload(std::string_view(jsonText));
}

// The compact JSON form (members in field order, "rollout" and "includeOneIn" only when present)
// that decodes back to an equal document. None when a text is not valid UTF-8.
std::optional<std::string> encodePrayerNotificationCopyPayload(const PrayerNotificationCopyPayload& payload);

}  // namespace zelmor
