#pragma once

#include "core/Calendar.h"
#include "core/PrayerInfo.h"
#include "core/PrayerNotificationCopyPayload.h"
#include "reminders/PrayerNotificationRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// A hash of the text's Unicode scalars (h = h * 31 + scalar, in wrapping 32-bit signed arithmetic),
// returned as the magnitude of h: 0 to 2^31. copyHash("abc") == 96354. Bytes that are not UTF-8
// count as U+FFFD.
std::uint32_t copyHash(std::string_view text);

// True for a Dhuhr whose time falls on a Friday in `timeZone`: the Friday prayer.
bool isJumuah(PrayerInfo::Kind kind, double prayerTime, const TimeZone& timeZone);

// The server's body for one request, or none when the built-in body stays. Whether a request gets
// a text, and which, depends only on the copy's version and the request's identifier, so it stays
// the same across reschedulings of one copy.
std::optional<std::string> selectServerCopy(std::string_view identifier, PrayerInfo::Kind kind, double prayerTime,
                                            const TimeZone& timeZone, PrayerNotificationRequestKind requestKind,
                                            const std::optional<PrayerNotificationCopyPayload>& copy);

}  // namespace zelmor
