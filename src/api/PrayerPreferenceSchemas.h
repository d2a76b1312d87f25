/*
 * Defines the wire shapes for the desktop's prayer-preference update and the server's answer. Each
 * string value set is an enum whose friend `rawValuesOf` lists the wire strings in enumerator
 * order, so an enumerator's integer value indexes its string through `rawValue` and
 * `parseRawValue`. The request holds every setting as an optional, while the answer's
 * `preferencesPayload` reuses the request's enums and adjustments through aliases and holds most
 * settings as plain values. Each `members()` pairs a field with the JSON key it is written under,
 * so the keys are fixed by these literal strings and not by the field names.
 */
#pragma once

#include "api/JsonCodec.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

// The server's vocabulary of prayer settings, the partial update the desktop sends and the
// preferences object the server answers with. One definition of each value set, of the adjustments
// and of the preferences object serves every place that declares them.

namespace zelmor::Components::Schemas {

// A partial update: every setting is a `std::optional`, so a request that sets only `madhab`
// leaves the other six unset.
struct UpdateDesktopPrayerPreferencesRequest {
    enum class calculationMethodPayload {
        MuslimWorldLeague,
        Egyptian,
        Karachi,
        UmmAlQura,
        Dubai,
        MoonsightingCommittee,
        NorthAmerica,
        Kuwait,
        Qatar,
        Singapore,
        Tehran,
        Jafari,
        Turkey,
    };
    // The array must follow the enumerators' declaration order exactly, because `rawValue` indexes
    // it by the enumerator's integer value: Dubai is 4 and maps to "Dubai". An enumerator inserted
    // without its string at the same position shifts every later mapping, and the size 13 must
    // match the count. The spellings are capitalised, unlike the lower-camel raw values of
    // `PrayerAstronomy::CalculationMethod`.
    friend constexpr std::array<std::string_view, 13> rawValuesOf(calculationMethodPayload)
    {
        return {"MuslimWorldLeague", "Egyptian", "Karachi", "UmmAlQura", "Dubai",  "MoonsightingCommittee",
                "NorthAmerica",      "Kuwait",   "Qatar",   "Singapore", "Tehran", "Jafari", "Turkey"};
    }

    enum class madhabPayload { Shafi, Hanafi };
    // On the wire the madhab is the string "Shafi" or "Hanafi" with indices 0 and 1, whereas
    // `PrayerAstronomy::Madhab` uses the integers 1 and 2 as its raw values.
    friend constexpr std::array<std::string_view, 2> rawValuesOf(madhabPayload) { return {"Shafi", "Hanafi"}; }

    // `_empty` is the empty string, a value of its own and not the same as an absent rule.
    enum class highLatitudeRulePayload { MiddleOfTheNight, SeventhOfTheNight, TwilightAngle, _empty };
    // Because "" sits at index 3, `parseRawValue("")` returns `_empty` and not nothing, so an
    // empty string parses as a real value.
    friend constexpr std::array<std::string_view, 4> rawValuesOf(highLatitudeRulePayload)
    {
        return {"MiddleOfTheNight", "SeventhOfTheNight", "TwilightAngle", ""};
    }

    enum class polarCircleResolutionPayload { AqrabBalad, AqrabYaum, Unresolved };
    // Three values, so Unresolved is index 2.
    friend constexpr std::array<std::string_view, 3> rawValuesOf(polarCircleResolutionPayload)
    {
        return {"AqrabBalad", "AqrabYaum", "Unresolved"};
    }

    enum class shafaqPayload { General, Ahmer, Abyad };
    // Capitalised wire spellings, unlike `PrayerAstronomy::Shafaq`, whose raw values are
    // "general", "ahmer" and "abyad".
    friend constexpr std::array<std::string_view, 3> rawValuesOf(shafaqPayload)
    {
        return {"General", "Ahmer", "Abyad"};
    }

    // Whole minutes per prayer; sunrise has none.
    struct adjustmentsPayload {
        // Each minute count is optional on its own, so an update can carry an asr adjustment and
        // nothing else.
        std::optional<std::int64_t> fajr{};
        std::optional<std::int64_t> dhuhr{};
        std::optional<std::int64_t> asr{};
        std::optional<std::int64_t> maghrib{};
        std::optional<std::int64_t> isha{};

        friend bool operator==(const adjustmentsPayload&, const adjustmentsPayload&) = default;

        // The keys are the same as the field names, but they come from these literals, so renaming
        // a field does not change the JSON.
        static constexpr auto members()
        {
            using T = adjustmentsPayload;
            return std::tuple{member("fajr", &T::fajr), member("dhuhr", &T::dhuhr), member("asr", &T::asr),
                              member("maghrib", &T::maghrib), member("isha", &T::isha)};
        }
    };

    std::optional<calculationMethodPayload> calculationMethod{};
    std::optional<madhabPayload> madhab{};
    std::optional<highLatitudeRulePayload> highLatitudeRule{};
    std::optional<polarCircleResolutionPayload> polarCircleResolution{};
    std::optional<shafaqPayload> shafaq{};
    // Optional so that an absent value is distinct from an explicit false.
    std::optional<bool> use24HourClock{};
    std::optional<adjustmentsPayload> adjustments{};

    friend bool operator==(const UpdateDesktopPrayerPreferencesRequest&,
                           const UpdateDesktopPrayerPreferencesRequest&) = default;

    // Seven entries, one for each setting. A field that is left out of this tuple is never written
    // or read, even though it still takes part in `operator==`.
    static constexpr auto members()
    {
        using T = UpdateDesktopPrayerPreferencesRequest;
        return std::tuple{member("calculationMethod", &T::calculationMethod), member("madhab", &T::madhab),
                          member("highLatitudeRule", &T::highLatitudeRule),
                          member("polarCircleResolution", &T::polarCircleResolution), member("shafaq", &T::shafaq),
                          member("use24HourClock", &T::use24HourClock), member("adjustments", &T::adjustments)};
    }
};

struct UpdateDesktopPrayerPreferencesResponse {
    // Also the linked status answer's `salahTimePreferencesPayload`.
    struct preferencesPayload {
        using calculationMethodPayload = UpdateDesktopPrayerPreferencesRequest::calculationMethodPayload;
        using madhabPayload = UpdateDesktopPrayerPreferencesRequest::madhabPayload;
        using highLatitudeRulePayload = UpdateDesktopPrayerPreferencesRequest::highLatitudeRulePayload;
        using polarCircleResolutionPayload = UpdateDesktopPrayerPreferencesRequest::polarCircleResolutionPayload;
        using shafaqPayload = UpdateDesktopPrayerPreferencesRequest::shafaqPayload;
        using adjustmentsPayload = UpdateDesktopPrayerPreferencesRequest::adjustmentsPayload;

        // Value-initialised to 0, so a default-built answer reads MuslimWorldLeague, Shafi,
        // AqrabBalad and General until it is decoded.
        calculationMethodPayload calculationMethod{};
        madhabPayload madhab{};
        // The only setting that stays optional in the answer; absent and `_empty` remain two
        // different values here.
        std::optional<highLatitudeRulePayload> highLatitudeRule{};
        polarCircleResolutionPayload polarCircleResolution{};
        shafaqPayload shafaq{};
        bool use24HourClock = false;
        // The object itself is always present, but each of its minute fields is still optional.
        adjustmentsPayload adjustments{};
        std::string id{};
        std::string userId{};
        bool hasCustomizedPreferences = false;
        // Listed with `dateMember` instead of `member`, so how these two timestamps are coded is
        // decided there and not by their `double` type alone.
        double createdAt = 0;
        double updatedAt = 0;

        friend bool operator==(const preferencesPayload&, const preferencesPayload&) = default;

        static constexpr auto members()
        {
            using T = preferencesPayload;
            return std::tuple{member("calculationMethod", &T::calculationMethod), member("madhab", &T::madhab),
                              member("highLatitudeRule", &T::highLatitudeRule),
                              member("polarCircleResolution", &T::polarCircleResolution), member("shafaq", &T::shafaq),
                              member("use24HourClock", &T::use24HourClock), member("adjustments", &T::adjustments),
                              member("id", &T::id), member("userId", &T::userId),
                              member("hasCustomizedPreferences", &T::hasCustomizedPreferences),
                              dateMember("createdAt", &T::createdAt), dateMember("updatedAt", &T::updatedAt)};
        }
    };

    preferencesPayload preferences{};

    friend bool operator==(const UpdateDesktopPrayerPreferencesResponse&,
                           const UpdateDesktopPrayerPreferencesResponse&) = default;

    static constexpr auto members()
    {
        return std::tuple{member("preferences", &UpdateDesktopPrayerPreferencesResponse::preferences)};
    }
};

}  // namespace zelmor::Components::Schemas
