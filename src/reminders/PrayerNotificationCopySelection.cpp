/*
 * Picks a server-supplied notification text deterministically. The copy's version and the request
 * identifier seed a hash that first decides whether the request is included, one in includeOneIn.
 * A second hash then indexes the common texts followed by the prayer's own. A Friday Dhuhr uses
 * the jumuah list when it has entries. copyHash is a multiply-by-31 hash over the decoded Unicode
 * scalars.
 */
#include "reminders/PrayerNotificationCopySelection.h"

#include <unicode/utf8.h>

namespace zelmor {

namespace {

const PrayerNotificationCopyTexts& prayerTexts(const PrayerNotificationCopyByPrayerPayload& byPrayer,
                                               PrayerInfo::Kind kind, bool jumuah)
{
    switch (kind) {
    case PrayerInfo::Kind::fajr: return byPrayer.Fajr;
    case PrayerInfo::Kind::sunrise: return byPrayer.Sunrise;
    // A Friday Dhuhr falls back to the Dhuhr texts when the jumuah list is empty.
    case PrayerInfo::Kind::dhuhr: return jumuah && !byPrayer.jumuah.empty() ? byPrayer.jumuah : byPrayer.Dhuhr;
    case PrayerInfo::Kind::asr: return byPrayer.Asr;
    case PrayerInfo::Kind::maghrib: return byPrayer.Maghrib;
    case PrayerInfo::Kind::isha: return byPrayer.Isha;
    }
    // Reached only for a kind outside the cases above.
    return byPrayer.Fajr;
}

std::uint64_t seededHash(const std::string& version, std::string_view identifier, std::string_view purpose)
{
    // The purpose suffix gives inclusion and selection separate draws from the same inputs:
    // version "7" and identifier "x" hash "7:x:include" and "7:x:select".
    std::string seed = version;
    seed += ':';
    seed += identifier;
    seed += purpose;
    return copyHash(seed);
}

std::uint64_t includeOneIn(const PrayerNotificationCopyPayload& copy)
{
    constexpr std::uint64_t defaultRatio = 6;
    // A missing rollout, a missing ratio or one below 1 gives one request in six; a ratio of 1
    // includes every request, since any hash modulo 1 is 0.
    if (!copy.rollout || !copy.rollout->includeOneIn || *copy.rollout->includeOneIn < 1)
        return defaultRatio;
    return static_cast<std::uint64_t>(*copy.rollout->includeOneIn);
}

}  // namespace

std::uint32_t copyHash(std::string_view text)
{
    std::uint32_t hash = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t offset = 0; offset < length;) {
        UChar32 scalar = 0;
        // Advances offset past one scalar and yields U+FFFD for an ill-formed sequence.
        U8_NEXT_OR_FFFD(bytes, offset, length, scalar);
        // Unsigned arithmetic wraps modulo 2^32, giving the same bits as the wrapping signed
        // arithmetic the header describes.
        hash = hash * 31u + static_cast<std::uint32_t>(scalar);
    }
    // The magnitude of the signed value; -2^31 stays 2^31.
    return static_cast<std::int32_t>(hash) < 0 ? 0u - hash : hash;
}

bool isJumuah(PrayerInfo::Kind kind, double prayerTime, const TimeZone& timeZone)
{
    constexpr int friday = 6;
    return kind == PrayerInfo::Kind::dhuhr && Calendar::gregorian(timeZone).weekday(prayerTime) == friday;
}

std::optional<std::string> selectServerCopy(std::string_view identifier, PrayerInfo::Kind kind, double prayerTime,
                                            const TimeZone& timeZone, PrayerNotificationRequestKind requestKind,
                                            const std::optional<PrayerNotificationCopyPayload>& copy)
{
    if (!copy)
        return std::nullopt;
    const PrayerNotificationCopyKindPayload& texts =
        requestKind == PrayerNotificationRequestKind::start ? copy->start : copy->before15;
    const PrayerNotificationCopyTexts& common = texts.common;
    const PrayerNotificationCopyTexts& own = prayerTexts(texts.byPrayer, kind, isJumuah(kind, prayerTime, timeZone));
    const std::uint64_t candidateCount = common.size() + own.size();
    // With no texts for this prayer and request kind, the built-in body stays and no hash is
    // drawn.
    if (candidateCount == 0)
        return std::nullopt;
    // The request is included only when its include hash is a multiple of the ratio.
    if (seededHash(copy->version, identifier, ":include") % includeOneIn(*copy) != 0)
        return std::nullopt;
    const std::uint64_t index = seededHash(copy->version, identifier, ":select") % candidateCount;
    // Common texts come first: with 3 common and 2 own, index 0 to 2 picks a common text, and 3 or
    // 4 picks own[0] or own[1].
    return index < common.size() ? common[index] : own[index - common.size()];
}

}  // namespace zelmor
