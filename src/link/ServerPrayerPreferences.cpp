/*
 * Translates between SettingsStore values and the server's preference names using four fixed
 * tables, each pairing a local value with a server string. serverPrayerPreferences looks up each
 * setting's name and parses it into the request's payload type. applyServerPrayerPreferences looks
 * names back up and writes only the values that match. Every lookup is a linear scan. A value
 * missing from a table gives an empty name going out, and an unmatched name gives nullopt coming
 * in.
 */
#include "link/ServerPrayerPreferences.h"

#include <optional>
#include <string_view>
#include <utility>

namespace zelmor {

namespace {

using PrayerAstronomy::CalculationMethod;
using PrayerAstronomy::HighLatitudeRule;
using PrayerAstronomy::Madhab;
using PrayerAstronomy::Shafaq;
using Request = Components::Schemas::UpdateDesktopPrayerPreferencesRequest;

// Each table pairs a local value with its server name; server names are matched exactly.
constexpr std::pair<CalculationMethod, std::string_view> methodNames[] = {
    {CalculationMethod::muslimWorldLeague, "MuslimWorldLeague"},
    {CalculationMethod::egyptian, "Egyptian"},
    {CalculationMethod::karachi, "Karachi"},
    {CalculationMethod::ummAlQura, "UmmAlQura"},
    {CalculationMethod::dubai, "Dubai"},
    {CalculationMethod::moonsightingCommittee, "MoonsightingCommittee"},
    {CalculationMethod::northAmerica, "NorthAmerica"},
    {CalculationMethod::kuwait, "Kuwait"},
    {CalculationMethod::qatar, "Qatar"},
    {CalculationMethod::singapore, "Singapore"},
    {CalculationMethod::tehran, "Tehran"},
    {CalculationMethod::turkey, "Turkey"},
};

// No automatic entry exists; an automatic rule is carried as no rule at all, and never reaches
// this table.
constexpr std::pair<HighLatitudeRule, std::string_view> ruleNames[] = {
    {HighLatitudeRule::middleOfTheNight, "MiddleOfTheNight"},
    {HighLatitudeRule::seventhOfTheNight, "SeventhOfTheNight"},
    {HighLatitudeRule::twilightAngle, "TwilightAngle"},
};

constexpr std::pair<Shafaq, std::string_view> shafaqNames[] = {
    {Shafaq::general, "General"},
    {Shafaq::ahmer, "Ahmer"},
    {Shafaq::abyad, "Abyad"},
};

constexpr std::pair<Madhab, std::string_view> madhabNames[] = {
    {Madhab::shafi, "Shafi"},
    {Madhab::hanafi, "Hanafi"},
};

// Gives an empty string_view for a value absent from the table. CalculationMethod::other is absent
// from methodNames, which is why serverCalculationMethodName handles it first.
template <class Local, std::size_t N>
std::string_view serverName(const std::pair<Local, std::string_view> (&table)[N], Local value)
{
    for (const auto& [local, name] : table)
        if (local == value)
            return name;
    return {};
}

// The comparison is exact and case-sensitive, so "shafi" does not match "Shafi" and gives nullopt.
template <class Local, std::size_t N>
std::optional<Local> localValue(const std::pair<Local, std::string_view> (&table)[N], std::string_view name)
{
    for (const auto& [local, server] : table)
        if (server == name)
            return local;
    return std::nullopt;
}

std::string_view serverCalculationMethodName(CalculationMethod method)
{
    // The server has no "other": a custom method goes as the Muslim World League's.
    return method == CalculationMethod::other ? "MuslimWorldLeague" : serverName(methodNames, method);
}

}  // namespace

Request serverPrayerPreferences(const SettingsStore& settings)
{
    // Both values are read once, so the request reflects a single reading of the settings.
    const auto minutes = settings.prayerAdjustments();
    const auto rule = settings.highLatitudeRule();
    return {
        .calculationMethod =
            parseRawValue<Request::calculationMethodPayload>(serverCalculationMethodName(settings.calculationMethod())),
        .madhab = parseRawValue<Request::madhabPayload>(serverName(madhabNames, settings.madhab())),
        .highLatitudeRule =
            rule ? parseRawValue<Request::highLatitudeRulePayload>(serverName(ruleNames, *rule)) : std::nullopt,
        .polarCircleResolution = Request::polarCircleResolutionPayload::Unresolved,
        .shafaq = parseRawValue<Request::shafaqPayload>(serverName(shafaqNames, settings.shafaq())),
        .use24HourClock = settings.use24HourClock(),
        .adjustments = Request::adjustmentsPayload{.fajr = minutes.fajr,
                                                   .dhuhr = minutes.dhuhr,
                                                   .asr = minutes.asr,
                                                   .maghrib = minutes.maghrib,
                                                   .isha = minutes.isha},
    };
}

void applyServerPrayerPreferences(SettingsStore& settings, const DesktopPrayerPreferences& preferences)
{
    // An unknown method name leaves the stored method as it was; the madhab and the shafaq behave
    // the same way.
    if (const auto method = localValue(methodNames, preferences.calculationMethod))
        settings.setCalculationMethod(*method);
    if (const auto madhab = localValue(madhabNames, preferences.madhab))
        settings.setMadhab(*madhab);
    // Unlike the method, the madhab and the shafaq, the rule is always written, so an unknown name
    // clears it just as an absent one does.
    settings.setHighLatitudeRule(preferences.highLatitudeRule ? localValue(ruleNames, *preferences.highLatitudeRule)
                                                              : std::nullopt);
    if (const auto shafaq = localValue(shafaqNames, preferences.shafaq))
        settings.setShafaq(*shafaq);
    settings.setUse24HourClock(preferences.use24HourClock);
    // The clock format and the adjustments are copied as they come, without any range check here.
    settings.setPrayerAdjustments(preferences.adjustments);
}

}  // namespace zelmor
